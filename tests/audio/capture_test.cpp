/*
 * Follows captured audio from the device callback to the pitch-frame and onset events. The first
 * tests drive CaptureInput and SpscRing directly; the others use Listening, which joins a virtual
 * microphone, a hand-advanced clock and an engine, feeds samples and reads the payloads that come
 * out. Event times are built from the number of samples consumed, the clock reading when listening
 * began and the latency setting. Frames advance by 512 samples, with a window of 2048 or 4096.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/audio/analysis/capture.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::kStampPrecision;
using testing::microphone;
using testing::Rig;
using testing::sine;

TEST(CaptureInput, TakesTheFirstChannelAndConverts) {
  struct Case {
    const char* name;
    SampleFormat format;
    std::vector<std::uint16_t> raw;  // two channels, bit patterns
    std::vector<float> expected;
  };
  // Both formats divide by 32768, unsigned samples after subtracting 32768. The lowest code is
  // therefore exactly -1, while the highest stops just short of 1 at 32767/32768.
  const Case cases[] = {
      {"unsigned 16-bit", SampleFormat::U16, {32768, 1, 0, 65535, 65535, 0}, {0.0f, -1.0f, 32767.0f / 32768.0f}},
      {"signed 16-bit", SampleFormat::I16, {0x8000, 7, 0, 0x8000, 0x7fff, 1}, {-1.0f, 0.0f, 32767.0f / 32768.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SpscRing<float> ring(16);
    SpscRing<BlockStamp> stamps(4);
    CaptureInput input(c.format, 2, ring, stamps);
    // The count is in frames, not samples, so the two-channel data is halved.
    input.onInput(c.raw.data(), c.raw.size() / 2, SteadyTime{});
    std::vector<float> got;
    ring.drain([&](float s) { got.push_back(s); });
    EXPECT_EQ(got, c.expected);
  }
  SpscRing<float> ring(16);
  SpscRing<BlockStamp> stamps(4);
  CaptureInput input(SampleFormat::F32, 3, ring, stamps);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Three channels per frame; a 9 in the result would mean that another channel had leaked in. NaN
  // and both infinities become 0, but 3e38 is finite and passes unchanged.
  const float frames[] = {0.25f, 9, 9, -0.5f, 9, 9, NAN, 9, 9, kInf, 9, 9, -kInf, 9, 9, 3e38f, 9, 9};
  input.onInput(frames, 6, SteadyTime{});
  std::vector<float> got;
  ring.drain([&](float s) { got.push_back(s); });
  EXPECT_EQ(got, (std::vector<float>{0.25f, -0.5f, 0.0f, 0.0f, 0.0f, 3e38f}));
}

// A full ring refuses the new value and keeps the old ones: 4 is lost, popping 1 makes room for 5,
// and 2, 3, 5 remain in order.
TEST(SpscRing, DropsTheNewestWhenFull) {
  SpscRing<float> ring(3);
  EXPECT_EQ(ring.capacity(), 3u);
  for (float v : {1.0f, 2.0f, 3.0f}) EXPECT_TRUE(ring.push(v));
  EXPECT_FALSE(ring.push(4.0f));
  float v = 0;
  ASSERT_TRUE(ring.pop(v));
  EXPECT_EQ(v, 1.0f);
  EXPECT_TRUE(ring.push(5.0f));
  std::vector<float> rest;
  ring.drain([&](float s) { rest.push_back(s); });
  EXPECT_EQ(rest, (std::vector<float>{2.0f, 3.0f, 5.0f}));
}

// The clock is advanced between starting the engine and starting to listen, so offset is the time
// at which capture begins. The final take() discards events caused by the setup, leaving only
// those produced by fed samples.
struct Listening : Rig {
  explicit Listening(double offset = 0.25, SampleFormat format = SampleFormat::F32, unsigned channels = 1) {
    host->addDevice(microphone("Mic", 48000, format, channels));
    start();
    time.advance(offset);
    engine->handle(StartListening{std::nullopt});
    sink->take();
  }
  // Reading also removes the events, so a second call returns only frames made since the first.
  std::vector<Json> frames() { return sink->payloads(kPitchFrameEvent); }
};

TEST(Capture, PitchFrameTimesCountConsumedSamples) {
  Listening rig;
  rig.feed(std::vector<float>(2047, 0.0f));
  EXPECT_TRUE(rig.frames().empty());
  // The first sample completes the 2048-sample window and the other 512 make one more hop, hence
  // two frames.
  rig.feed(std::vector<float>(1 + 512, 0.0f));
  const auto frames = rig.frames();
  ASSERT_EQ(frames.size(), 2u);
  // A frame is stamped at the centre of its window: 1024/48000 + 0.25 is 0.27133. The next lies
  // 512 samples later, at 0.28200.
  EXPECT_NEAR(frames[0]["t"].get<double>(), 1024.0 / 48000 + 0.25, kStampPrecision);
  EXPECT_NEAR(frames[0]["t"].get<double>(), 0.27133, 1e-5);
  EXPECT_NEAR(frames[1]["t"].get<double>(), 0.28200, 1e-5);
  EXPECT_EQ(frames[0]["f0"], nullptr);
  EXPECT_EQ(frames[0]["conf"], 0);
  EXPECT_EQ(frames[0]["rms"], 0);
}

TEST(Capture, PayloadKeysAndNumbers) {
  Listening rig(0.0);
  rig.feed(sine(440, 0.5, 2048));
  const auto events = rig.sink->take(kPitchFrameEvent);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NEAR(events[0].payload["t"].get<double>(), 0.021333333333333333, kStampPrecision);
  // Looks at the serialised text as well, because the order of the keys is part of what is
  // checked.
  EXPECT_EQ(events[0].text.substr(0, 5), R"({"t":)");
  const Json& p = events[0].payload;
  EXPECT_EQ(std::vector<std::string>({"t", "f0", "conf", "rms"}),
            (std::vector<std::string>{p.begin().key(), std::next(p.begin()).key(), std::next(p.begin(), 2).key(),
                                      std::next(p.begin(), 3).key()}));
  EXPECT_NEAR(p["f0"].get<double>(), 440.02, 0.01);
  EXPECT_NEAR(p["rms"].get<double>(), 0.5 / std::sqrt(2.0), 1e-3);
}

TEST(Capture, NonFiniteOrOverflowingInputMakesNoVoicedFrames) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* name;
    float value;        // every sample of the window
    Json rms;           // as written in the payload
  };
  // NaN and infinities are already zero when they reach the analysis, so their level is 0. The
  // value 3e38 gets through, but its square does not fit in a float, and the level is written as
  // null.
  const Case cases[] = {
      {"NaN", NAN, 0},
      {"infinity", kInf, 0},
      {"minus infinity", -kInf, 0},
      {"squares overflow", 3e38f, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Listening rig(0.0);
    rig.feed(std::vector<float>(2048, c.value));
    const auto frames = rig.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]["f0"], nullptr);
    EXPECT_EQ(frames[0]["conf"], 0);
    EXPECT_EQ(frames[0]["rms"], c.rms);
  }
  {
    SCOPED_TRACE("a few NaN samples in a tone");
    Listening rig(0.0);
    auto tone = sine(440, 0.5, 2048);
    // Hits five samples, 100 to 1700. Each turns into a zero, which must not hide the tone.
    for (std::size_t i = 100; i < tone.size(); i += 400) tone[i] = NAN;
    rig.feed(tone);
    const auto frames = rig.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0]["f0"].get<double>(), 440, 1);
  }
}

TEST(Capture, WindowFollowsThePreviousFrame) {
  struct Case {
    double hz;
    double amplitude;
    std::size_t window;  // of the second pass
  };
  // The second pass depends on what the first one heard: 90 Hz calls for the long window, while
  // 110 Hz, 440 Hz and silence keep the short one.
  const Case cases[] = {{90, 0.5, 4096}, {110, 0.5, 2048}, {440, 0.5, 2048}, {440, 0.0, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    Listening rig(0.0);
    rig.feed(sine(c.hz, c.amplitude, 2048));
    ASSERT_EQ(rig.frames().size(), 1u);
    // The long window starts at sample 512 and ends at 4608, so 4096 more samples are enough to
    // fill it.
    rig.feed(sine(c.hz, c.amplitude, 4096, 48000, 2048));
    const auto frames = rig.frames();
    ASSERT_FALSE(frames.empty());
    // The second window begins one hop in, so its centre shows its length: sample 2560 for a 4096
    // window and 1536 for a 2048 one.
    EXPECT_NEAR(frames[0]["t"].get<double>(), (512.0 + c.window / 2) / 48000, kStampPrecision);
  }
}

TEST(Capture, OnlyTheFirstChannelIsAnalysed) {
  Listening rig(0.0, SampleFormat::F32, 2);
  // The tone is only on the second channel, so mixing the channels would show up as a level above
  // zero.
  const auto right = sine(440, 0.5, 4096);
  std::vector<float> interleaved;
  for (float s : right) {
    interleaved.push_back(0.0f);
    interleaved.push_back(s);
  }
  rig.host->deliverRaw(interleaved.data(), right.size());
  rig.engine->work();
  const auto frames = rig.frames();
  // 4096 samples hold one window and four further hops.
  ASSERT_EQ(frames.size(), 5u);
  for (const Json& f : frames) {
    EXPECT_EQ(f["f0"], nullptr);
    EXPECT_EQ(f["rms"], 0);
  }
}

TEST(Capture, LatencyCompensationMovesFramesAndOnsets) {
  auto run = [](double latencyMillis) {
    Listening rig(0.1);
    rig.engine->handle(SetLatency{latencyMillis});
    std::vector<float> signal(48000, 0.0f);
    // A short burst of alternating samples at half a second, surrounded by silence, gives a single
    // onset.
    for (std::size_t i = 24000; i < 24064; ++i) signal[i] = i % 2 ? -0.8f : 0.8f;
    rig.feed(signal);
    return rig.sink->take();
  };
  const auto plain = run(0);
  const auto shifted = run(120);
  ASSERT_EQ(plain.size(), shifted.size());
  int onsets = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    EXPECT_EQ(plain[i].name, shifted[i].name);
    // Compensation moves every event 0.12 s earlier and changes neither their number nor their
    // order.
    EXPECT_NEAR(plain[i].payload["t"].get<double>() - shifted[i].payload["t"].get<double>(), 0.12, 1e-12);
    if (plain[i].name == kOnsetEvent) {
      ++onsets;
      // Onset frames are stamped at their window's centre: a whole number of hops.
      const double hops = (plain[i].payload["t"].get<double>() - 0.1) * 48000 / 512;
      EXPECT_NEAR(hops, std::round(hops), 1e-6);
    }
  }
  EXPECT_EQ(onsets, 1);
}

TEST(Capture, ListeningAgainRestartsPositionsWithANewOffset) {
  Listening rig(0.5);
  rig.feed(std::vector<float>(4096, 0.0f));
  rig.engine->handle(StopListening{});
  rig.time.advance(1.5);
  rig.engine->handle(StartListening{std::nullopt});
  rig.sink->take();
  rig.feed(std::vector<float>(2048, 0.0f));
  const auto frames = rig.frames();
  ASSERT_EQ(frames.size(), 1u);
  // The clock stood at 0.5 and then moved by 1.5, so the new offset is 2.0. The 4096 samples of
  // the first session must not count.
  EXPECT_NEAR(frames[0]["t"].get<double>(), 1024.0 / 48000 + 2.0, kStampPrecision);
}

TEST(Capture, SetInstrumentWhileListeningAppliesAtOnce) {
  Listening rig(0.0);
  rig.engine->handle(SetInstrument{400, 1200, 40, 1.6f});
  rig.feed(sine(220, 0.5, 2048));
  EXPECT_EQ(rig.frames().at(0)["f0"], nullptr);  // 220 Hz is now out of range
  rig.engine->handle(SetInstrument{55, 1200, 40, 1.6f});
  // Only one hop is fed. The frame appears because the earlier samples are still buffered, so
  // changing the instrument must not discard them.
  rig.feed(sine(220, 0.5, 512, 48000, 2048));
  EXPECT_NEAR(rig.frames().at(0)["f0"].get<double>(), 220.0, 0.01);
}

}  // namespace
}  // namespace ludara::audio
