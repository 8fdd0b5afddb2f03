#pragma once
#include <memory>

#include "core/audio/devices/audio_host.h"
#include "core/audio/engine/engine_thread.h"
#include "core/bridge/dispatcher.h"

namespace ludara::audio {

// The eleven audio commands and list_input_devices. Each checks and clamps its arguments, posts
// one message and answers null; list_input_devices answers with the input devices' names from
// the worker pool (the scan may wait), so `host` is also called from threads other than the
// audio thread.
void registerAudioCommands(Dispatcher& d, EngineHandle& handle, std::shared_ptr<AudioHost> host);

}  // namespace ludara::audio
