/*
 * Sends play and stop commands to an engine on a virtual speaker, renders the output frame by
 * frame and checks the samples themselves: pitch, length, start frame, voice limits and device
 * format. One test drives a voice directly to pin down its waveform and envelope. Commands are
 * handled before the frames that should contain them are rendered, and consecutive renders on one
 * rig continue the same timeline. Several tests compare a render with that of another rig sample
 * for sample, so they rely on equal commands giving identical output.
 */
#include <gtest/gtest.h>

#include "core/audio/synthesis/voice.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::Rig;
using testing::speaker;

// Mono float by default. The speaker must be added before the engine starts, and the output opens
// later, on a command that needs it.
struct Playing : Rig {
  explicit Playing(SampleFormat format = SampleFormat::F32, unsigned channels = 1) {
    host->addDevice(speaker("Speakers", 48000, format, channels));
    start();
  }
};

// Frames from the first non-zero sample to the last, inclusive, plus where they start.
std::pair<std::size_t, std::size_t> soundingSpan(const std::vector<float>& out) {
  // Both results are indices, so callers add 1 to the last to get a length. Zeros inside the sound
  // don't end the span, and an all-silent buffer gives {out.size(), 0}.
  std::size_t first = out.size(), last = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] != 0.0f) {
      first = std::min(first, i);
      last = i;
    }
  }
  return {first, last};
}

// Frequency from the rising zero crossings, interpolated.
double measuredHz(const std::vector<float>& out, std::size_t from, std::size_t to, double sr = 48000) {
  double firstCross = -1, lastCross = -1;
  int crossings = 0;
  for (std::size_t i = from; i + 1 < to; ++i) {
    if (out[i] < 0 && out[i + 1] >= 0) {
      // Places the crossing between two samples on a straight line: from -0.1 to 0.3 it lies at i
      // + 0.25.
      const double at = static_cast<double>(i) + out[i] / (out[i] - out[i + 1]);
      if (firstCross < 0) firstCross = at;
      lastCross = at;
      ++crossings;
    }
  }
  // n crossings enclose n - 1 periods. The range must hold at least two crossings, as a single one
  // gives 0 / 0.
  return (crossings - 1) / ((lastCross - firstCross) / sr);
}

TEST(Voice, EnvelopeAndFirstSample) {
  Voice v;
  v.start(100.0f, 1000, 1000.0f, 0.35f);
  EXPECT_EQ(v.length, 1000u);
  EXPECT_EQ(v.next(), 0.0f);
  // With the call above this makes 900 samples, so the phase read next belongs to the sample at
  // position 900.
  for (int p = 1; p < 900; ++p) v.next();
  const float phi = v.phase;
  const float h = std::sin(phi) + std::sin(2 * phi) / 4 + std::sin(3 * phi) / 9 + std::sin(4 * phi) / 16;
  // At 900 of 1000 the voice is 0.9 through: the decay is exp(-1.44), about 0.237, and the final
  // fade over the last 15 % has 0.1 / 0.15, about 0.667, left. With the gain 0.35 the harmonics
  // are scaled by about 0.055.
  const float expected = h * std::exp(-1.6f * 0.9f) * (0.1f / 0.15f) * 0.35f;
  EXPECT_NEAR(v.next(), expected, 1e-5f);
  for (int p = 901; p < 1000; ++p) v.next();
  EXPECT_EQ(v.position, 1000u);
  // A finished voice returns silence and its position stays at the length.
  EXPECT_EQ(v.next(), 0.0f);
  EXPECT_EQ(v.position, 1000u);
}

TEST(Synthesis, ToneLengthAndPitch) {
  struct Case {
    float reference;
    std::uint32_t millis;
    double hz;
    std::size_t frames;
  };
  // Frames are milliseconds times 48: 700 ms give 33600 and 20 ms give 960.
  const Case cases[] = {{440, 700, 440, 33600}, {442, 700, 442, 33600}, {440, 20, 440, 960}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    Playing rig;
    rig.engine->handle(SetReferencePitch{c.reference});
    rig.engine->handle(PlayTone{138, c.millis});
    const auto out = rig.host->renderOutput(40000);
    const auto [first, last] = soundingSpan(out);
    EXPECT_EQ(first, 1u);  // the attack starts at 0
    EXPECT_EQ(last + 1, c.frames);
    // The 20 ms tone ends before the measuring range begins at frame 1000.
    if (c.frames > 10000) {
      EXPECT_NEAR(measuredHz(out, 1000, 30000), c.hz, 0.05);
    }
  }
}

TEST(Synthesis, QuarterToneIndexToHertz) {
  Playing rig;
  rig.engine->handle(PlayTone{120, 1000});
  const auto out = rig.host->renderOutput(48000);
  // Index 120 is 18 quarter tones below 138, so 440 · 2^(-18/24) = 261.63 Hz.
  EXPECT_NEAR(measuredHz(out, 1000, 40000), 261.63, 0.05);
}

TEST(Synthesis, ANinthToneIsNotHeard) {
  auto render = [](int tones) {
    Playing rig;
    for (int i = 0; i < tones; ++i) rig.engine->handle(PlayTone{100 + 3 * i, 300});
    return rig.host->renderOutput(20000);
  };
  const auto eight = render(8);
  EXPECT_EQ(render(9), eight);
  // Shows that the eighth tone is audible; without this, the equality above would also hold for a
  // lower limit.
  EXPECT_NE(render(7), eight);
}

TEST(Synthesis, APitchTooHighForTheOutputIsNotStartedAndSpoilsNothing) {
  struct Case {
    std::int32_t qIndex;
    bool sounds;
  };
  // At 48 kHz: 276 is about 23680 Hz, 277 about 24381 Hz (above 24000); 5000 is infinite.
  const Case cases[] = {{276, true}, {277, false}, {5000, false}, {2147483647, false}};
  for (const SampleFormat format : {SampleFormat::F32, SampleFormat::I16}) {
    Playing alone(format);
    alone.engine->handle(PlayTone{138, 100});
    const auto expected = alone.host->renderOutput(4800);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.qIndex) + (format == SampleFormat::F32 ? " f32" : " i16"));
      Playing rig(format);
      // The doubtful pitch goes first, so anything it spoiled would reach the good tone after it.
      // The melody then tries the same pitch by the other route; if both are refused, the output
      // equals the lone tone exactly.
      rig.engine->handle(PlayTone{c.qIndex, 100});
      rig.engine->handle(PlayTone{138, 100});
      rig.engine->handle(PlayMelody{{{c.qIndex, 0, 100}}});
      const auto out = rig.host->renderOutput(4800);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return std::isfinite(s); }));
      EXPECT_EQ(out != expected, c.sounds);
    }
  }
}

TEST(Synthesis, MelodyIsScheduledToTheSampleAndStopMelodyClearsWaitingNotes) {
  Playing rig;
  rig.engine->handle(PlayMelody{{{138, 0, 100}, {150, 500, 400}, {126, 1000, 100}}});
  auto out = rig.host->renderOutput(33600);  // 700 ms
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_NE(out[1], 0.0f);
  // The first note fills frames 0 to 4799, so frame 4800 is silent again.
  EXPECT_EQ(out[4800 - 1 + 1], 0.0f);
  EXPECT_EQ(out[23999], 0.0f);
  // The second note starts here, at 500 ms, but its attack begins at 0 and the first audible
  // sample is one frame later.
  EXPECT_EQ(out[24000], 0.0f);
  EXPECT_NE(out[24001], 0.0f);
  rig.engine->handle(StopMelody{});
  // The render runs to frame 60000, past the third note's start at 48000, so its absence means
  // something.
  out = rig.host->renderOutput(60000 - 33600);
  // The second note finishes (24000 + 19200 frames) and the third never starts.
  const auto [first, last] = soundingSpan(out);
  EXPECT_EQ(first, 0u);
  // This buffer begins at frame 33600 of the timeline, hence the offset.
  EXPECT_EQ(last + 33600 + 1, 24000u + 19200u);
}

TEST(Synthesis, MelodySlotsKeep256WaitingNotes) {
  Playing rig;
  std::vector<MelodyNoteArg> notes;
  // Each note waits at least a second, so all 300 compete for slots before any starts. The last
  // would end at 9990 ms, within the 11 s rendered.
  for (std::uint32_t i = 0; i < 300; ++i) notes.push_back({138, 1000 + 30 * i, 20});
  rig.engine->handle(PlayMelody{notes});
  const auto out = rig.host->renderOutput(48000 * 11);
  int starts = 0;
  for (std::size_t i = 1; i < out.size(); ++i) {
    // The 10 ms gaps make each note one step from zero to non-zero, provided no sample within a
    // note is exactly 0.
    if (out[i] != 0.0f && out[i - 1] == 0.0f) ++starts;
  }
  EXPECT_EQ(starts, 256);
}

TEST(Synthesis, OutputFormatsAndChannels) {
  struct Case {
    SampleFormat format;
    unsigned channels;
  };
  const Case cases[] = {{SampleFormat::F32, 2}, {SampleFormat::I16, 2}, {SampleFormat::U16, 1}, {SampleFormat::I16, 3}};
  Playing reference;
  reference.engine->handle(PlayTone{138, 100});
  const auto expected = reference.host->renderOutput(4800);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format) * 10 + c.channels);
    Playing rig(c.format, c.channels);
    rig.engine->handle(PlayTone{138, 100});
    const auto out = rig.host->renderOutput(4800);
    const auto& raw = rig.host->rawOutput();
    const std::size_t width = c.format == SampleFormat::F32 ? 4 : 2;
    for (std::size_t i = 0; i < out.size(); ++i) {
      for (unsigned ch = 1; ch < c.channels; ++ch) {
        // Every further channel must carry the same bytes as the first.
        ASSERT_EQ(std::memcmp(&raw[(i * c.channels) * width], &raw[(i * c.channels + ch) * width], width), 0);
      }
      if (c.format == SampleFormat::F32) {
        ASSERT_EQ(out[i], expected[i]);
        continue;
      }
      // Scaling truncates toward zero and clamps, so 1.0 becomes 32767 instead of overflowing at
      // 32768.
      const auto truncated = static_cast<std::int16_t>(std::clamp(expected[i] * 32768.0f, -32768.0f, 32767.0f));
      std::uint16_t bits;
      std::memcpy(&bits, &raw[i * c.channels * width], 2);
      // Unsigned samples are the signed ones with the top bit flipped: silence is 0x8000 and
      // -32768 becomes 0.
      const std::uint16_t want = c.format == SampleFormat::I16 ? static_cast<std::uint16_t>(truncated)
                                                               : static_cast<std::uint16_t>(truncated) ^ 0x8000u;
      ASSERT_EQ(bits, want) << "frame " << i;
    }
  }
}

TEST(Synthesis, OutputOpensOnceAndStaysOpen) {
  Playing rig;
  rig.engine->handle(PlayTone{138, 100});
  rig.engine->handle(StopMelody{});
  rig.engine->handle(StopMetronome{});
  // Neither the stop commands nor an empty melody may close the output or build another.
  rig.engine->handle(PlayMelody{{}});
  EXPECT_EQ(rig.host->outputStreamsBuilt(), 1);
  EXPECT_TRUE(rig.host->outputOpen());
}

TEST(Synthesis, FailedOutputIsRetriedOnTheNextRequest) {
  Playing rig;
  rig.host->failAt(VirtualHost::Step::StartOutput, "busy");
  rig.engine->handle(PlayTone{138, 100});
  EXPECT_FALSE(rig.engine->outputOpen());
  EXPECT_TRUE(rig.sink->take().empty());
  rig.host->clearFailures();
  rig.engine->handle(PlayTone{138, 100});
  EXPECT_TRUE(rig.engine->outputOpen());
  // The first stream was built and failed only on starting, so it counts here too.
  EXPECT_EQ(rig.host->outputStreamsBuilt(), 2);
}

}  // namespace
}  // namespace ludara::audio
