/*
 * Checks how the engine times a probe tone from the output back to the microphone, and when it
 * gives up. The test moves the clock itself, so deadlines are exact. A measurement needs listening
 * first, then the request, a rendered output and input samples; work() lets the deadline take
 * effect.
 */
#include <gtest/gtest.h>

#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::microphone;
using testing::Rig;
using testing::speaker;

// Starts the engine but leaves listening to each test, because one of them needs it off. A result
// is handed out once: calling results() again returns only newer ones.
struct Measuring : Rig {
  Measuring() {
    host->addDevice(microphone("Mic"));
    host->addDevice(speaker("Speakers"));
    start();
  }
  std::vector<Json> results() { return sink->payloads(kLatencyEvent); }
  // The probe is timed from the output's first frame of it, so the output must have rendered.
  void measure() {
    engine->handle(MeasureLatency{});
    host->renderOutput(256);
    engine->work();
  }
};

TEST(Latency, NotListeningFailsAtOnceWithoutSound) {
  Measuring rig;
  rig.engine->handle(MeasureLatency{});
  EXPECT_EQ(rig.results(), std::vector<Json>{Json::parse(R"({"millis":0,"ok":false})")});
  EXPECT_FALSE(rig.host->outputOpen());
}

// Uses a plain Rig, which has no speaker. The failure comes without work() or any passing of time.
TEST(Latency, NoOutputFails) {
  Rig rig;
  rig.host->addDevice(microphone("Mic"));
  rig.start();
  rig.engine->handle(StartListening{std::nullopt});
  rig.engine->handle(MeasureLatency{});
  EXPECT_EQ(rig.sink->take(kLatencyEvent).at(0).payload, Json::parse(R"({"millis":0,"ok":false})"));
}

TEST(Latency, BaselineThresholdAndDeadline) {
  struct Case {
    const char* name;
    double latencySetting;
    float level;  // after the probe
    bool heard;
  };
  // The two levels lie either side of 0.012, which pins the limit for a baseline of 0.002.
  const Case cases[] = {
      {"quiet room, loud enough", 0, 0.0121f, true},
      {"quiet room, not loud enough", 0, 0.0119f, false},
      {"the latency setting does not change the measurement", 120, 0.0121f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Measuring rig;
    rig.engine->handle(SetLatency{c.latencySetting});
    rig.engine->handle(StartListening{std::nullopt});
    rig.feed(std::vector<float>(1024, 0.001f));  // waiting in the pitch buffer: baseline 0.002
    rig.measure();
    EXPECT_TRUE(rig.host->outputOpen());
    rig.feed(std::vector<float>(4096, c.level));
    if (c.heard) {
      // The first window wholly at the new level is the third (position 1024, centre 2048).
      const auto results = rig.results();
      ASSERT_EQ(results.size(), 1u);
      EXPECT_EQ(results[0]["ok"], true);
      // 2048 / 48000 s is 42.67 ms, also for the row with a setting of 120 ms. The precision is in
      // seconds, hence the factor 1000.
      EXPECT_NEAR(results[0]["millis"].get<double>(), 2048.0 / 48000 * 1000, testing::kStampPrecision * 1000);
      continue;
    }
    EXPECT_TRUE(rig.results().empty());
    // Exactly 0.5 s is still in time; one millisecond more fails.
    rig.time.advance(0.5);
    rig.engine->work();
    EXPECT_TRUE(rig.results().empty());
    rig.time.advance(0.001);
    rig.engine->work();
    EXPECT_EQ(rig.results(), std::vector<Json>{Json::parse(R"({"millis":0,"ok":false})")});
  }
}

TEST(Latency, ProbeIsA1600HzToneOf30Milliseconds) {
  Measuring rig;
  rig.engine->handle(StartListening{std::nullopt});
  rig.engine->handle(MeasureLatency{});
  const auto out = rig.host->renderOutput(2000);
  std::size_t last = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != 0.0f) last = i;
  }
  // 30 ms at 48000 Hz are 1440 samples, so the last one that sounds has index 1439.
  EXPECT_EQ(last, 1439u);
}

TEST(Latency, NeverNegativeAndTheSecondRequestReplacesTheFirst) {
  Measuring rig;
  rig.engine->handle(StartListening{std::nullopt});
  // The clock runs ahead while no samples arrive, so the loud window's centre (1024 / 48000 s,
  // about 21 ms) lies before the probe at 1 s. The negative difference must come out as 0.
  rig.time.advance(1.0);
  rig.engine->handle(MeasureLatency{});
  rig.measure();
  rig.feed(std::vector<float>(2048, 0.5f));
  const auto results = rig.results();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0], Json::parse(R"({"millis":0,"ok":true})"));
  // Passes the deadline of both requests; the replaced one must not report a failure late.
  rig.time.advance(1.0);
  rig.engine->work();
  EXPECT_TRUE(rig.results().empty());
}

TEST(Latency, StopListeningLetsTheMeasurementFailAtTheDeadline) {
  Measuring rig;
  rig.engine->handle(StartListening{std::nullopt});
  rig.engine->handle(MeasureLatency{});
  rig.engine->handle(StopListening{});
  rig.time.advance(0.6);
  rig.engine->work();
  EXPECT_EQ(rig.results(), std::vector<Json>{Json::parse(R"({"millis":0,"ok":false})")});
}

}  // namespace
}  // namespace ludara::audio
