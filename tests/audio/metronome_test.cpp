/*
 * Runs the metronome against a simulated 48 kHz speaker and checks both the tick events and the
 * rendered samples. The fixture starts the engine, a test sends a start command and renders some
 * frames, and the engine's work() after each buffer forwards the ticks to the sink, from which
 * they are read back into plain structs. Frame counts are multiples of the beat length, so the
 * expected number of ticks is exact.
 */
#include <gtest/gtest.h>

#include "core/audio/synthesis/renderer.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::kStampPrecision;
using testing::microphone;
using testing::Rig;
using testing::speaker;

struct Tick {
  double t;
  unsigned beat;
  unsigned bar;
  bool countIn;
};

// The clock moves by outputOffset after start() and before anything is rendered, so an offset of
// 0.25 puts the first tick at t = 0.25.
struct Clicking : Rig {
  explicit Clicking(double outputOffset = 0.0) {
    host->addDevice(speaker("Speakers"));
    start();
    time.advance(outputOffset);
  }
  // Renders in 256-frame buffers, forwarding ticks after each as the engine loop would.
  std::vector<Tick> render(std::size_t frames) {
    std::vector<float> out;
    // The last buffer may be shorter: 123426 frames are 482 buffers of 256 and one of 34, so no
    // frame past the request is rendered.
    for (std::size_t done = 0; done < frames; done += 256) {
      const auto part = host->renderOutput(std::min<std::size_t>(256, frames - done));
      out.insert(out.end(), part.begin(), part.end());
      engine->work();
    }
    last = out;
    std::vector<Tick> ticks;
    // Taking the ticks here leaves the next render() only the ones it produces itself.
    for (const auto& e : sink->take(kMetronomeTickEvent)) {
      ticks.push_back(
          {e.payload["t"].get<double>(), e.payload["beat"].get<unsigned>(), e.payload["bar"].get<unsigned>(),
           e.payload["countIn"].get<bool>()});
    }
    return ticks;
  }
  std::vector<float> last;
};

TEST(Metronome, CountInThenBarsOnExactFrames) {
  Clicking rig(0.25);
  rig.engine->handle(StartMetronome{120, 4, 2});
  // At 120 bpm a beat is 24000 frames. Nine beats cover the two count-in bars of 4 and the first
  // beat after them; a tenth tick would fall on frame 216000, the first one not rendered.
  const auto ticks = rig.render(9 * 24000);
  const std::vector<std::tuple<unsigned, unsigned, bool>> expected = {
      {1, 1, true}, {2, 1, true}, {3, 1, true}, {4, 1, true}, {1, 2, true},
      {2, 2, true}, {3, 2, true}, {4, 2, true}, {1, 1, false},
  };
  ASSERT_EQ(ticks.size(), expected.size());
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ticks[i].beat, std::get<0>(expected[i]));
    EXPECT_EQ(ticks[i].bar, std::get<1>(expected[i]));
    EXPECT_EQ(ticks[i].countIn, std::get<2>(expected[i]));
    EXPECT_NEAR(ticks[i].t, 0.25 + static_cast<double>(i * 24000) / 48000, kStampPrecision);
    if (i > 0) {
      EXPECT_NEAR(ticks[i].t - ticks[i - 1].t, 0.5, kStampPrecision);
    }
  }
  EXPECT_NEAR(ticks[8].t - ticks[0].t, 4.0, kStampPrecision);
}

TEST(Metronome, BarsBeatsAndAccents) {
  struct Case {
    const char* name;
    float bpm;
    std::uint32_t beatsPerBar, countInBars;
    std::vector<std::tuple<unsigned, unsigned, bool>> ticks;
  };
  // Each case renders four beats and so lists four ticks. In 32 bits, 2 × 2^31 would wrap to 0 and
  // (2^32 − 1)² to 1.
  const Case cases[] = {
      {"no count-in", 120, 3, 0, {{1, 1, false}, {2, 1, false}, {3, 1, false}, {1, 2, false}}},
      {"one beat per bar", 120, 1, 1, {{1, 1, true}, {1, 1, false}, {1, 2, false}, {1, 3, false}}},
      // Products past 32 bits: a wrapped count-in would be 0 or 1 beat long.
      {"2^31 bars of 2 beats", 120, 2, 2147483648u, {{1, 1, true}, {2, 1, true}, {1, 2, true}, {2, 2, true}}},
      {"2 bars of 2^31 beats", 120, 2147483648u, 2, {{1, 1, true}, {2, 1, true}, {3, 1, true}, {4, 1, true}}},
      {"the largest of both", 120, 4294967295u, 4294967295u,
       {{1, 1, true}, {2, 1, true}, {3, 1, true}, {4, 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clicking rig;
    rig.engine->handle(StartMetronome{c.bpm, c.beatsPerBar, c.countInBars});
    const auto ticks = rig.render(4 * 24000);
    ASSERT_EQ(ticks.size(), c.ticks.size());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      EXPECT_EQ(std::make_tuple(ticks[i].beat, ticks[i].bar, ticks[i].countIn), c.ticks[i]);
    }
  }
}

TEST(Metronome, CountInBeatsAreHeldToTheirRange) {
  constexpr std::uint32_t kMax = 4294967295u;
  struct Case {
    std::uint32_t bars, beatsPerBar, beats;
  };
  // 65537 × 65535 is exactly 2^32 − 1 and still fits; 65537 × 65536 is 2^32 + 65536 and is held at
  // the maximum instead of wrapping to 65536.
  const Case cases[] = {
      {0, 4, 0},          {2, 4, 8},          {kMax, 1, kMax},           {65537, 65535, kMax},
      {65537, 65536, kMax}, {2147483648u, 2, kMax}, {kMax, kMax, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bars) + " bars of " + std::to_string(c.beatsPerBar));
    EXPECT_EQ(countInBeats(c.bars, c.beatsPerBar), c.beats);
  }
}

TEST(Metronome, ClickSoundsAreAccentedOnTheFirstBeat) {
  Clicking rig;
  rig.engine->handle(StartMetronome{120, 2, 0});
  rig.render(2 * 24000);
  const auto& out = rig.last;
  auto peak = [&](std::size_t from) {
    float m = 0;
    for (std::size_t i = from; i < from + 1344; ++i) m = std::max(m, std::fabs(out[i]));
    return m;
  };
  // 28 ms clicks: 1344 frames at 48 kHz, then silence until the next beat.
  EXPECT_NE(out[1343], 0.0f);
  EXPECT_EQ(out[1344], 0.0f);
  // The harmonic sum peaks near 1.047: about 0.52 for the accent (0.5), 0.33 otherwise (0.32).
  EXPECT_NEAR(peak(0), 0.52f, 0.01f);
  EXPECT_NEAR(peak(24000), 0.33f, 0.01f);
}

TEST(Metronome, SamplesPerBeatAreWholeFrames) {
  Clicking rig;
  // 48000 × 60 / 70 is about 41142.86 frames, cut to 41142. The third tick is then at 82284;
  // carrying the fraction along would put it near 82285.7.
  rig.engine->handle(StartMetronome{70, 4, 0});
  const auto ticks = rig.render(3 * 41142);
  ASSERT_EQ(ticks.size(), 3u);
  EXPECT_NEAR(ticks[1].t * 48000, 41142.0, kStampPrecision * 48000);
  EXPECT_NEAR(ticks[2].t * 48000, 82284.0, kStampPrecision * 48000);
}

TEST(Metronome, RestartStopAndListeningIndependence) {
  Clicking rig;
  rig.host->addDevice(microphone("Mic"));
  rig.engine->handle(StartMetronome{120, 4, 1});
  auto ticks = rig.render(2 * 24000);
  ASSERT_EQ(ticks.size(), 2u);
  // Starting again while running begins a new count-in: left alone, the next tick would have been
  // beat 3.
  rig.engine->handle(StartMetronome{120, 4, 1});
  ticks = rig.render(24000);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_EQ(ticks[0].beat, 1u);
  EXPECT_TRUE(ticks[0].countIn);
  EXPECT_NEAR(ticks[0].t, 2.0 * 24000 / 48000, kStampPrecision);

  rig.engine->handle(SetLatency{120});
  rig.engine->handle(StartListening{std::nullopt});
  ticks = rig.render(24000);
  ASSERT_EQ(ticks.size(), 1u);
  EXPECT_NEAR(ticks[0].t, 3.0 * 24000 / 48000, kStampPrecision);  // ticks carry no latency compensation

  rig.engine->handle(StopMetronome{});
  EXPECT_TRUE(rig.render(3 * 24000).empty());
}

}  // namespace
}  // namespace ludara::audio
