// The device callbacks run on the platform's real-time thread: they must neither allocate nor
// lock. This binary counts every operator new and every pthread mutex lock made while a
// thread-local flag is up, and raises the flag only around the callbacks.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <set>

#include "tests/audio/test_support.h"

namespace {
// Thread-local, so that what other threads allocate or lock during a callback is not counted; the
// counters themselves are shared.
thread_local bool g_watching = false;
std::atomic<int> g_allocations{0};
std::atomic<int> g_locks{0};

using LockFn = int (*)(pthread_mutex_t*);
// RTLD_NEXT finds the library's function behind the override defined below; calling
// pthread_mutex_lock by name from there would recurse without end.
LockFn realLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
LockFn realTryLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));

// Uses malloc, since new would come back here. A request for 0 bytes becomes 1 because malloc(0)
// may return null, which would be taken for a failure and throw.
void* counted(std::size_t n) {
  if (g_watching) ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  if (g_watching) ++g_locks;
  return realLock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
  if (g_watching) ++g_locks;
  return realTryLock(m);
}

namespace ludara::audio {
namespace {

struct Counts {
  int allocations;
  int locks;
};

// The body must do its work on the calling thread, the only one whose flag is raised. The flag
// drops before the counts are read, so the test framework's own allocations stay out of them.
template <typename Body>
Counts watch(Body body) {
  g_allocations = 0;
  g_locks = 0;
  g_watching = true;
  body();
  g_watching = false;
  return {g_allocations.load(), g_locks.load()};
}

TEST(RealtimeCallbacks, NeitherAllocateNorLock) {
  testing::Rig rig;
  rig.host->addDevice(testing::microphone("Mic", 48000, SampleFormat::I16, 2));
  rig.host->addDevice(testing::speaker("Speakers", 48000, SampleFormat::F32, 2));
  rig.start();
  rig.engine->handle(StartListening{std::nullopt});
  rig.engine->handle(StartMetronome{208, 4, 1});
  InputHandler* input = rig.host->inputHandler();
  OutputHandler* output = rig.host->outputHandler();
  ASSERT_TRUE(input && output);

  std::vector<std::int16_t> captured(2 * 512, 1000);
  std::vector<float> buffer(2 * 256);
  std::mutex mutex;

  struct Case {
    const char* name;
    std::function<void()> body;
    Counts expected;
  };
  // The first two cases are controls: if the overrides were not in effect they would count 0 and
  // fail, and the zeros of the callbacks would prove nothing.
  const Case cases[] = {
      {"the counter sees an allocation", [] { delete new int(1); }, {1, 0}},
      {"the counter sees a lock", [&] { const std::lock_guard lock(mutex); }, {0, 1}},
      {"input callback",
       [&] {
         // Stamped as the device layer does; overfills the rings too.
         for (int i = 0; i < 200; ++i) input->onInput(captured.data(), 512, std::chrono::steady_clock::now());
       },
       {0, 0}},
      {"output callback with tones, a melody and clicks",
       [&] {
         // 400 buffers of 256 are 102400 frames, while a beat at 208 bpm is about 13846, so
         // several clicks start within the watched stretch.
         for (int i = 0; i < 400; ++i) output->onOutput(buffer.data(), 256, std::chrono::steady_clock::now());
       },
       {0, 0}},
  };
  rig.engine->handle(PlayTone{5000, 500});  // infinite: refused inside the callback
  for (int tone = 0; tone < 10; ++tone) rig.engine->handle(PlayTone{120 + tone, 500});
  std::vector<MelodyNoteArg> notes;
  for (std::uint32_t i = 0; i < 300; ++i) notes.push_back({138, 100 * i, 200});
  rig.engine->handle(PlayMelody{notes});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Counts counts = watch(c.body);
    EXPECT_EQ(counts.allocations, c.expected.allocations);
    EXPECT_EQ(counts.locks, c.expected.locks);
  }
  // Callbacks that did nothing would also count zero. Forwarding their results now, outside the
  // watched stretch, and finding both tick and pitch events shows that they did real work.
  rig.engine->work();
  std::set<std::string> names;
  for (const auto& e : rig.sink->take()) names.insert(e.name);
  EXPECT_TRUE(names.count(std::string(kMetronomeTickEvent)));
  EXPECT_TRUE(names.count(std::string(kPitchFrameEvent)));
}

}  // namespace
}  // namespace ludara::audio
