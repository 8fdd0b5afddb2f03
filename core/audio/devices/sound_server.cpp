/*
 * Tries to connect to the PulseAudio server on a private main loop and gives up at a deadline.
 * Each turn reads the context's state first, then waits for the next event with the time that is
 * left.
 */
#include "core/audio/devices/sound_server.h"

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <memory>

namespace ludara::audio {
namespace {

struct LoopFree {
  void operator()(pa_mainloop* loop) const { pa_mainloop_free(loop); }
};
struct ContextEnd {
  void operator()(pa_context* context) const {
    pa_context_disconnect(context);
    pa_context_unref(context);
  }
};

}  // namespace

bool soundServerAnswers(std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  // Declared before the context so that it is freed after it: the context works through this
  // loop's API.
  std::unique_ptr<pa_mainloop, LoopFree> loop(pa_mainloop_new());
  if (!loop) return false;
  std::unique_ptr<pa_context, ContextEnd> context(pa_context_new(pa_mainloop_get_api(loop.get()), "ludara"));
  if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(context.get());
    if (state == PA_CONTEXT_READY) return true;
    if (!PA_CONTEXT_IS_GOOD(state)) return false;
    // Recomputed each turn, so a run of small events cannot stretch the wait past the limit. The
    // prepare call takes microseconds.
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    // Waits at most until the deadline for the server's next answer.
    if (pa_mainloop_prepare(loop.get(), static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop.get()) < 0 ||
        pa_mainloop_dispatch(loop.get()) < 0) {
      return false;
    }
  }
}

}  // namespace ludara::audio
