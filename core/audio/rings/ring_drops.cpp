/*
 * Keeps the process-wide drop totals that rings add to by reference. ringDrops() copies them with
 * three separate relaxed loads, so the totals may come from slightly different moments.
 */
#include "core/audio/rings/ring_drops.h"

namespace ludara::audio {
namespace {

constinit DropCounter g_capture{0};
constinit DropCounter g_outputCommands{0};
constinit DropCounter g_ticks{0};

}  // namespace

RingDrops ringDrops() {
  return RingDrops{g_capture.load(std::memory_order_relaxed), g_outputCommands.load(std::memory_order_relaxed),
                   g_ticks.load(std::memory_order_relaxed)};
}

DropCounter& captureDropCounter() { return g_capture; }
DropCounter& outputCommandDropCounter() { return g_outputCommands; }
DropCounter& tickDropCounter() { return g_ticks; }

}  // namespace ludara::audio
