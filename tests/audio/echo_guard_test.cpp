// The engine's own sound heard back through the microphone, as on loudspeakers: what the output
// renders returns into the input through a room (a delay, a gain, reflections and a reverberant
// tail), together with the student's plucked notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <vector>

#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::microphone;
using testing::Rig;
using testing::speaker;

constexpr double kRate = 48000;
constexpr std::size_t kBlock = 256;
constexpr std::uint32_t kBpm = 120;
constexpr std::size_t kBeatFrames = 24000;
constexpr float kNoteLevel = 0.25f;

// The way from the loudspeaker to the microphone: taps of (delay in samples, gain).
struct Tap {
  std::size_t delay;
  float gain;
};
struct Room {
  double delayMs;
  float gain;
  bool reverberant;

  std::vector<Tap> taps() const {
    const auto direct = static_cast<std::size_t>(delayMs * kRate / 1000.0);
    std::vector<Tap> taps{{direct, gain}};
    if (!reverberant) return taps;
    // Early reflections, then a tail decaying by 60 dB in 0.4 s, at fixed pseudo-random delays.
    for (const auto& [ms, share] : {std::pair{3.1, 0.6}, {7.9, -0.45}, {13.7, 0.35}, {21.3, -0.3}}) {
      taps.push_back({direct + static_cast<std::size_t>(ms * kRate / 1000.0), gain * static_cast<float>(share)});
    }
    std::uint32_t seed = 12345;
    for (int i = 0; i < 48; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const double ms = 25.0 + 375.0 * (seed >> 8) / 16777216.0;
      const double sign = (seed & 1u) ? 1.0 : -1.0;
      taps.push_back({direct + static_cast<std::size_t>(ms * kRate / 1000.0),
                      gain * static_cast<float>(0.3 * sign * std::pow(10.0, -3.0 * ms / 400.0))});
    }
    return taps;
  }
};

// A plucked note: six harmonics, a 3 ms attack and a decay, starting at capture sample `start`.
struct Note {
  std::size_t start;
  std::size_t length;
  double hz;
};

float noteSample(const std::vector<Note>& notes, std::size_t n) {
  double s = 0;
  for (const Note& note : notes) {
    if (n < note.start || n >= note.start + note.length) continue;
    const double age = static_cast<double>(n - note.start) / kRate;
    const double envelope = std::min(1.0, age / 0.003) * std::exp(-1.5 * age);
    double partials = 0;
    for (int h = 1; h <= 6; ++h) partials += std::sin(2 * std::numbers::pi * note.hz * h * age) / h;
    s += partials * envelope / 2.45;
  }
  return static_cast<float>(kNoteLevel * s);
}

struct Heard {
  std::vector<Json> frames;
  std::vector<double> onsets;
  double latency = 0;  // seconds, as calibrated or given
};

enum class Sound { Metronome, Tone };

// Calibrates the latency through the room as the student would (unless it is given), then sounds
// the metronome (or a tone) while the notes are played, everything returning through the room.
Heard play(const Room& room, Sound sound, const std::vector<Note>& notes, std::size_t frames, std::size_t soundAt,
           std::optional<double> latency = std::nullopt) {
  Rig rig;
  rig.host->addDevice(microphone("Mic"));
  rig.host->addDevice(speaker("Speakers", 48000, SampleFormat::F32, 1));
  rig.start();
  rig.engine->handle(StartListening{std::nullopt});
  const std::vector<Tap> taps = room.taps();
  std::size_t longest = 0;
  for (const Tap& tap : taps) longest = std::max(longest, tap.delay);
  std::vector<float> played(frames + kBlock, 0.0f);
  std::uint32_t noise = 99;
  Heard heard;
  if (latency) rig.engine->handle(SetLatency{*latency * 1000.0});
  bool measured = latency.has_value();
  for (std::size_t at = 0; at < frames; at += kBlock) {
    if (at == kBlock * 8 && !latency) rig.engine->handle(MeasureLatency{});
    if (at == soundAt) heard = Heard{{}, {}, heard.latency};  // the probe's return is no take
    if (at == soundAt && sound == Sound::Metronome) rig.engine->handle(StartMetronome{kBpm, 4, 0});
    if (at == soundAt && sound == Sound::Tone) rig.engine->handle(PlayTone{162, 1000});  // A5, 880 Hz
    const SteadyTime now = rig.time.now;
    const std::vector<float> out = rig.host->renderOutput(kBlock, now);
    std::copy(out.begin(), out.end(), played.begin() + static_cast<std::ptrdiff_t>(at));
    std::vector<float> in(kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) {
      const std::size_t n = at + i;
      double echo = 0;
      for (const Tap& tap : taps) {
        if (n >= tap.delay) echo += tap.gain * played[n - tap.delay];
      }
      noise = noise * 1664525u + 1013904223u;
      in[i] = noteSample(notes, n) + static_cast<float>(echo) + 1e-4f * (static_cast<float>(noise >> 8) / 8388608.0f - 1.0f);
    }
    rig.time.advance(static_cast<double>(kBlock) / kRate);
    rig.host->deliver(in, rig.time.now);
    rig.engine->work();
    for (const testing::Event& e : rig.sink->take()) {
      if (e.name == kPitchFrameEvent) heard.frames.push_back(e.payload);
      if (e.name == kOnsetEvent) heard.onsets.push_back(e.payload["t"].get<double>());
      if (e.name != kLatencyEvent) continue;
      EXPECT_TRUE(e.payload["ok"].get<bool>()) << "the probe did not come back";
      rig.engine->handle(SetLatency{e.payload["millis"].get<double>()});
      heard.latency = e.payload["millis"].get<double>() / 1000.0;
      measured = true;
    }
  }
  EXPECT_TRUE(measured);
  if (latency) heard.latency = *latency;
  return heard;
}

// What the grading takes for a note: a voiced frame as confident as a plucked instrument asks.
bool clear(const Json& frame) { return !frame["f0"].is_null() && frame["conf"].get<double>() >= 0.85; }
double cents(double f, double hz) { return 1200.0 * std::log2(f / hz); }

// The figures of one take against the same take with no sound returning.
struct Count {
  int falseFrames = 0;  // clear frames on a pitch the take without echo did not hear then
  int falseOnsets = 0;  // onsets the take without echo did not have
  int gaps = 0;         // frames that would close a note the take without echo holds
  double worstShiftMs = 0;  // of a note's first clear frame or its onset
  int missed = 0;       // notes or onsets heard without the echo and not with it
  int notes = 0;        // notes and onsets the take without echo heard
};

const Json* frameAt(const Heard& h, double t) {
  for (const Json& f : h.frames) {
    if (std::abs(f["t"].get<double>() - t) < 1e-6) return &f;
  }
  return nullptr;
}

std::optional<double> onsetNear(const Heard& h, double t, double within) {
  for (const double o : h.onsets) {
    if (std::abs(o - t) < within) return o;
  }
  return std::nullopt;
}

std::optional<double> firstClear(const Heard& h, double from, double hz) {
  for (const Json& f : h.frames) {
    if (f["t"].get<double>() >= from && clear(f) && std::abs(cents(f["f0"].get<double>(), hz)) <= 50) {
      return f["t"].get<double>();
    }
  }
  return std::nullopt;
}

// Both takes have the same latency setting, so their frames fall at the same times.
Count compare(const Heard& heard, const Heard& reference, const std::vector<Note>& notes) {
  Count count;
  // A note sounds from its start until the next, seen through windows reaching 30 ms either side.
  const auto sounding = [&](double t) -> const Note* {
    for (const Note& note : notes) {
      const double start = static_cast<double>(note.start) / kRate - heard.latency;
      if (t >= start - 0.03 && t < start + static_cast<double>(note.length) / kRate + 0.03) return &note;
    }
    return nullptr;
  };
  for (const Json& f : heard.frames) {
    const Json* r = frameAt(reference, f["t"].get<double>());
    const Note* note = sounding(f["t"].get<double>());
    const double truth = r && clear(*r) ? (*r)["f0"].get<double>() : note ? note->hz : 0.0;
    const bool right = clear(f) && truth > 0 && std::abs(cents(f["f0"].get<double>(), truth)) <= 50;
    if (clear(f) && !right) ++count.falseFrames;
    if (r && clear(*r) && !clear(f)) ++count.gaps;
  }
  for (const double t : heard.onsets) {
    if (!onsetNear(reference, t, 0.02)) ++count.falseOnsets;
  }
  for (const Note& note : notes) {
    const double start = static_cast<double>(note.start) / kRate - heard.latency;
    const auto expected = firstClear(reference, start - 0.03, note.hz);
    const auto got = firstClear(heard, start - 0.03, note.hz);
    const auto expectedOnset = onsetNear(reference, start, 0.04);
    const auto gotOnset = onsetNear(heard, start, 0.04);
    if ((expected && !got) || (expectedOnset && !gotOnset)) ++count.missed;
    count.notes += (expected ? 1 : 0) + (expectedOnset ? 1 : 0);
    if (expected && got) count.worstShiftMs = std::max(count.worstShiftMs, std::abs(*got - *expected) * 1e3);
    if (expectedOnset && gotOnset) {
      count.worstShiftMs = std::max(count.worstShiftMs, std::abs(*gotOnset - *expectedOnset) * 1e3);
    }
  }
  return count;
}

TEST(EchoGuard, TheEnginesOwnSoundIsNeitherANoteNorSpoilsOne) {
  // Each note starts where a click's echo lands and is held through the next click. The bounds
  // are what the guard achieves today; without it the same takes gave 60 to 255 voiced frames
  // and 10 to 22 onsets from the clicks alone, and 33 to 110 false frames with the notes.
  struct Row {
    Room room;
    int aloneFrames;  // voiced frames from the clicks alone
    int aloneOnsets;
    int falseFrames;  // with the notes
    int falseOnsets;
    int missed;
    double shiftMs;
  };
  const Row rows[] = {
      {{8, 0.3f, false}, 0, 0, 0, 0, 0, 0.5},      {{8, 1.0f, false}, 4, 0, 0, 0, 0, 0.5},
      {{8, 2.0f, true}, 6, 2, 7, 1, 2, 54},        {{45, 0.3f, true}, 0, 0, 0, 1, 0, 0.5},
      {{45, 1.0f, true}, 1, 0, 0, 1, 0, 11},       {{45, 2.0f, false}, 2, 0, 8, 0, 1, 54},
      {{150, 1.0f, true}, 1, 0, 2, 4, 0, 331},     {{150, 2.0f, true}, 2, 0, 6, 2, 1, 288},
  };
  constexpr std::size_t kSoundAt = 96 * kBlock;  // 0.51 s, after the calibration
  const double pitches[] = {261.63, 329.63, 554.37, 392.0};
  std::printf("%-28s %6s %6s %6s %6s %6s %8s\n", "room", "lat ms", "frames", "onsets", "gaps", "missed",
              "shift ms");
  for (const Row& row : rows) {
    const Room& room = row.room;
    char name[64];
    std::snprintf(name, sizeof name, "%.0f ms, gain %.1f%s", room.delayMs, room.gain,
                  room.reverberant ? ", reverberant" : "");
    SCOPED_TRACE(name);
    const auto direct = static_cast<std::size_t>(room.delayMs * kRate / 1000.0);
    std::vector<Note> notes;
    for (std::size_t i = 0; i < 4; ++i) {
      notes.push_back(Note{kSoundAt + (2 * i + 1) * kBeatFrames + direct, 2 * kBeatFrames, pitches[i]});
    }
    const std::size_t frames = kSoundAt + 10 * kBeatFrames;
    const Heard alone = play(room, Sound::Metronome, {}, frames, kSoundAt);
    const Heard heard = play(room, Sound::Metronome, notes, frames, kSoundAt);
    const Heard reference =
        play(Room{room.delayMs, 0.0f, false}, Sound::Metronome, notes, frames, kSoundAt, heard.latency);
    // Alone, the clicks are counted by every voiced frame, however unsure.
    Count clicks = compare(alone, Heard{}, {});
    clicks.falseFrames = static_cast<int>(
        std::count_if(alone.frames.begin(), alone.frames.end(), [](const Json& f) { return !f["f0"].is_null(); }));
    const Count played = compare(heard, reference, notes);
    std::printf("%-28s %6.1f %6d %6d %6s %6s %8s  clicks alone\n", name, alone.latency * 1e3, clicks.falseFrames,
                clicks.falseOnsets, "", "", "");
    std::printf("%-28s %6.1f %6d %6d %6d %4d/%d %8.1f  with notes\n", name, heard.latency * 1e3, played.falseFrames,
                played.falseOnsets, played.gaps, played.missed, played.notes, played.worstShiftMs);
    EXPECT_LE(clicks.falseFrames, row.aloneFrames);
    EXPECT_LE(clicks.falseOnsets, row.aloneOnsets);
    EXPECT_LE(played.falseFrames, row.falseFrames);
    EXPECT_LE(played.falseOnsets, row.falseOnsets);
    EXPECT_LE(played.gaps, 1);
    EXPECT_LE(played.missed, row.missed);
    EXPECT_LE(played.worstShiftMs, row.shiftMs);
  }
}

TEST(EchoGuard, AToneThatIsPlayedIsNotHeardAsANote) {
  const Room rooms[] = {{8, 1.0f, false}, {45, 1.0f, true}};
  for (const Room& room : rooms) {
    const Heard heard = play(room, Sound::Tone, {}, 96 * kBlock + 96000, 96 * kBlock);
    const auto voiced =
        std::count_if(heard.frames.begin(), heard.frames.end(), [](const Json& f) { return !f["f0"].is_null(); });
    std::printf("tone A5 through %.0f ms, gain %.1f: %d voiced frames, %d onsets\n", room.delayMs, room.gain,
                static_cast<int>(voiced), static_cast<int>(heard.onsets.size()));
    // One frame of its attack may pass, too short to become a note (80 ms at the least).
    EXPECT_LE(voiced, 1);
    EXPECT_TRUE(heard.onsets.empty());
  }
}

}  // namespace
}  // namespace ludara::audio
