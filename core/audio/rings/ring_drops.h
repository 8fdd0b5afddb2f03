#pragma once
#include <cstdint>

#include "core/audio/rings/spsc_ring.h"

namespace ludara::audio {

// What the engine's real-time rings have dropped since the process started, summed over every
// stream that has lived. Any thread may read it while the engine runs: a soak or a diagnosis can
// tell lost events from counted drops.
struct RingDrops {
  std::uint64_t capture = 0;         // input samples
  std::uint64_t outputCommands = 0;  // tones, melody notes and metronome changes
  std::uint64_t ticks = 0;           // metronome ticks
};
RingDrops ringDrops();

// The counters the capture, output-command and tick rings count into.
DropCounter& captureDropCounter();
DropCounter& outputCommandDropCounter();
DropCounter& tickDropCounter();

}  // namespace ludara::audio
