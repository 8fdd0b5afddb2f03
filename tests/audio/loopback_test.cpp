// Real audio through a sound server: the engine plays into a null sink and hears the sink's
// monitor as its microphone. Needs a PulseAudio server set up by run_loopback.sh.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/audio/devices/rtaudio_host.h"
#include "core/audio/engine/engine_thread.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using Clock = std::chrono::steady_clock;

class Loopback : public ::testing::Test {
 protected:
  void SetUp() override {
    host = makeSystemHost();
    started = Clock::now();  // the engine clock starts a moment later
    startEngine(handle, host, sink);
  }

  // Waits until `done` accepts an event, up to `seconds`; every event seen is kept in `seen`.
  template <typename Done>
  std::optional<testing::Event> waitFor(double seconds, Done done) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (Clock::now() < deadline) {
      for (auto& e : sink->take()) {
        seen.push_back(e);
        if (done(e)) return e;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }

  std::shared_ptr<AudioHost> host;
  std::shared_ptr<testing::RecordingSink> sink = std::make_shared<testing::RecordingSink>();
  EngineHandle handle;
  std::vector<testing::Event> seen;
  Clock::time_point started;
};

bool near(const testing::Event& e, double hz, double cents) {
  if (e.name != kPitchFrameEvent || e.payload["f0"].is_null()) return false;
  return std::fabs(1200 * std::log2(e.payload["f0"].get<double>() / hz)) < cents;
}

TEST_F(Loopback, HearsItsOwnTonesAndMeasuresLatency) {
  ASSERT_FALSE(inputDeviceNames(*host).empty());
  handle.post(StartListening{std::nullopt});
  const auto status = waitFor(5, [](const testing::Event& e) { return e.name == kStatusEvent; });
  ASSERT_TRUE(status);
  ASSERT_EQ(status->payload["listening"], true) << status->text;
  std::printf("listening on %s at %s Hz\n", status->payload["deviceName"].dump().c_str(),
              status->payload["sampleRate"].dump().c_str());

  struct Case {
    std::int32_t qIndex;
    double hz;
  };
  for (const Case c : {Case{138, 440.0}, Case{139, 452.893}, Case{114, 220.0}}) {
    SCOPED_TRACE(c.qIndex);
    handle.post(PlayTone{c.qIndex, 700});
    int matching = 0;
    const auto heard = waitFor(5, [&](const testing::Event& e) { return near(e, c.hz, 10) && ++matching >= 5; });
    EXPECT_TRUE(heard) << "no pitch frames near " << c.hz << " Hz";
    // Let the tone die away before the next one.
    waitFor(5, [](const testing::Event& e) {
      return e.name == kPitchFrameEvent && e.payload["rms"].get<double>() < 0.001;
    });
  }

  // Frame times count the samples received. A monitor source may deliver nothing for its first
  // second or so, which puts every frame time behind the engine clock by that long; measure that
  // lag on the steady flow of frames so the probe's round trip can be checked on its own.
  waitFor(0.3, [](const testing::Event&) { return false; });
  const auto last = std::find_if(seen.rbegin(), seen.rend(), [](const testing::Event& e) { return e.name == kPitchFrameEvent; });
  ASSERT_NE(last, seen.rend());
  const double sent = std::chrono::duration<double>(Clock::now() - started).count();
  const double lag = sent - last->payload["t"].get<double>();
  handle.post(MeasureLatency{});
  const auto latency = waitFor(5, [](const testing::Event& e) { return e.name == kLatencyEvent; });
  ASSERT_TRUE(latency);
  // The frame that heard the probe is the last one before the result: once the lag is added back,
  // its time must lie just after the moment the probe was sent.
  const auto loud = std::find_if(seen.rbegin(), seen.rend(), [](const testing::Event& e) { return e.name == kPitchFrameEvent; });
  ASSERT_NE(loud, seen.rend());
  const double heardAt = loud->payload["t"].get<double>() + lag;
  std::printf("frame times behind the clock by %.3f s; probe sent at %.3f s, heard at %.3f s\n", lag, sent, heardAt);
  EXPECT_GT(heardAt, sent - 0.06);
  EXPECT_LT(heardAt, sent + 0.3);
  std::printf("measured latency: %s\n", latency->text.c_str());
  EXPECT_EQ(latency->payload["ok"], true);
  // The time runs to the centre of the first loud window, half a window (21 ms) before its end,
  // so a round trip as short as this null sink's can come out as 0.
  EXPECT_GE(latency->payload["millis"].get<double>(), 0.0);
  EXPECT_LT(latency->payload["millis"].get<double>(), 300.0);

  handle.post(StartMetronome{120, 4, 1});
  const auto tick = waitFor(5, [](const testing::Event& e) { return e.name == kMetronomeTickEvent; });
  EXPECT_TRUE(tick);
  handle.post(StopMetronome{});
  handle.post(StopListening{});
  const auto stopped = waitFor(5, [](const testing::Event& e) {
    return e.name == kStatusEvent && e.payload["listening"] == false;
  });
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace ludara::audio
