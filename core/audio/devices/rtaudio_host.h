#pragma once
#include <memory>

#include "core/audio/devices/audio_host.h"

namespace ludara::audio {

// The real device layer: RtAudio on PulseAudio, else ALSA, else JACK.
std::shared_ptr<AudioHost> makeSystemHost();

}  // namespace ludara::audio
