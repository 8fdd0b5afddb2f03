// The engine on its own thread with devices whose callbacks run on threads of their own, as on
// a real platform; run_tsan.sh runs this binary under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/audio/engine/engine_thread.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

// The values far outnumber the 64 the ring is made for, so its positions are reused many times
// while both threads run.
TEST(SpscRingThreads, EveryValueArrivesInOrder) {
  SpscRing<std::uint64_t> ring(64);
  constexpr std::uint64_t kCount = 50000;
  std::thread producer([&] {
    for (std::uint64_t v = 1; v <= kCount;) {
      // `v` moves on only after an accepted push, so a value refused by a full ring is offered
      // again and none is skipped.
      if (ring.push(v)) ++v;
    }
  });
  std::uint64_t expected = 1;
  while (expected <= kCount) {
    std::uint64_t v;
    if (!ring.pop(v)) continue;
    // Comparing with a running counter shows a lost, repeated or swapped value at the first place
    // it occurs.
    ASSERT_EQ(v, expected);
    ++expected;
  }
  producer.join();
}

// A device layer whose streams call back from their own thread, 256 frames every 5 ms.
class ThreadedHost : public AudioHost {
 public:
  std::vector<HostDevice> devices() override { return {mic(), out()}; }
  std::optional<HostDevice> defaultInput() override { return mic(); }
  std::optional<HostDevice> defaultOutput() override { return out(); }
  StreamConfig defaultInputConfig(const HostDevice&) override { return {48000, 1, SampleFormat::F32, "f32"}; }
  StreamConfig defaultOutputConfig(const HostDevice&) override { return {48000, 1, SampleFormat::F32, "f32"}; }
  std::unique_ptr<Stream> buildInputStream(const HostDevice&, const StreamConfig&, InputHandler& h) override {
    // The closure owns `phase` and is mutable so that the sine runs on smoothly from block to
    // block; restarting at 0 every 256 samples would break the 330 Hz tone that the test looks
    // for. The handler is held by reference and must outlive the stream.
    return std::make_unique<testing::ThreadedStream>([&h, phase = 0.0](Stream&) mutable {
      float block[256];
      for (float& s : block) {
        s = static_cast<float>(0.3 * std::sin(phase));
        phase += 2 * std::numbers::pi * 330 / 48000;
      }
      h.onInput(block, 256, std::chrono::steady_clock::now());
    });
  }
  std::unique_ptr<Stream> buildOutputStream(const HostDevice&, const StreamConfig&, OutputHandler& h) override {
    return std::make_unique<testing::ThreadedStream>([&h](Stream&) {
      float block[256];
      h.onOutput(block, 256, std::chrono::steady_clock::now());
    });
  }

 private:
  static HostDevice mic() { return {0, "Mic", true, false}; }
  static HostDevice out() { return {1, "Out", false, true}; }
};

TEST(ThreadedEngine, ListensPlaysAndTicksAcrossThreads) {
  auto sink = std::make_shared<testing::RecordingSink>();
  std::vector<testing::Event> events;
  int voiced = 0, ticks = 0;
  // Only the test thread runs this, so the counters and `events` need no lock. Events stay in
  // arrival order because the second wait examines the last one. The null check on `f0` comes
  // before the conversion to a number, which would fail on null.
  const auto collect = [&] {
    for (auto& e : sink->take()) {
      if (e.name == kPitchFrameEvent && !e.payload["f0"].is_null() &&
          std::fabs(e.payload["f0"].get<double>() - 330) < 1) {
        ++voiced;
      }
      if (e.name == kMetronomeTickEvent) ++ticks;
      events.push_back(std::move(e));
    }
  };
  {
    EngineHandle handle;
    startEngine(handle, std::make_shared<ThreadedHost>(), sink);
    handle.post(StartListening{std::nullopt});
    handle.post(StartMetronome{208, 4, 1});
    handle.post(PlayMelody{{{138, 0, 100}, {140, 50, 100}}});
    handle.post(PlayTone{120, 100});
    // Slow under a sanitizer on a busy machine: wait for the results, within a bound.
    for (int i = 0; i < 1000 && (voiced < 4 || ticks < 1); ++i) {
      // At most 1000 rounds of 10 ms, so the wait gives up after roughly ten seconds and leaves
      // the failure to the counts checked below.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      collect();
    }
    handle.post(SetInstrument{80, 900, 20, 1.2f});
    handle.post(MeasureLatency{});
    handle.post(StopMetronome{});
    // Posted last because the loop below waits for a status that says listening is false.
    handle.post(StopListening{});
    // `events.empty()` is tested first, since `back()` on an empty vector is undefined. The status
    // must be the last event collected, as the final comparison reads that same element.
    for (int i = 0; i < 500 && (events.empty() || events.back().name != kStatusEvent ||
                                events.back().payload["listening"] != false);
         ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      collect();
    }
  }
  EXPECT_GE(voiced, 4);
  EXPECT_GE(ticks, 1);
  // This has to be an assertion that ends the test, because the next line calls `back()`.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().payload, Json::parse(R"({"listening":false,"metronome":true,"sampleRate":0,"deviceName":null,"messageAr":null})"));
}

}  // namespace
}  // namespace ludara::audio
