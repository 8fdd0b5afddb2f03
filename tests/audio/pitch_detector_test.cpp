#include "core/audio/analysis/pitch_detector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>

#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::sine;

float rmsOf(const std::vector<float>& x) {
  float squares = 0;
  for (float s : x) squares += s * s;
  return std::sqrt(squares / static_cast<float>(x.size()));
}

PitchResult detectSine(PitchDetector& detector, double hz, double amplitude, std::size_t w = 2048,
                       double sr = 48000.0) {
  const auto x = sine(hz, amplitude, w, sr);
  return detector.detect(x, rmsOf(x), static_cast<float>(sr));
}

TEST(PitchDetector, SinesGateAndRange) {
  struct Case {
    const char* name;
    double hz;
    double amplitude;
    bool voiced;
    float f0;
    float tolerance;
  };
  const Case cases[] = {
      {"440 Hz", 440, 0.5, true, 440.02f, 0.01f},
      {"220 Hz", 220, 0.5, true, 220.00f, 0.01f},
      {"below the level gate", 440, 0.005, false, 0, 0},
      {"1500 Hz: lags under 40 are never examined", 1500, 0.5, true, 750.0f, 1.0f},
      {"40 Hz: out of range", 40, 0.5, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PitchDetector detector(clampPitchRange(55, 1200));
    const PitchResult r = detectSine(detector, c.hz, c.amplitude);
    EXPECT_EQ(r.voiced, c.voiced);
    if (c.voiced) {
      EXPECT_NEAR(r.f0, c.f0, c.tolerance);
      if (c.hz < 1200) {
        EXPECT_GT(r.conf, 0.9999f);
      }
    } else {
      EXPECT_EQ(r.conf, 0.0f);
    }
  }
}

TEST(PitchDetector, LevelGateIsRmsBelow0004) {
  PitchDetector detector(clampPitchRange(55, 1200));
  const auto x = sine(440, 0.5, 2048);
  EXPECT_FALSE(detector.detect(x, 0.0039999f, 48000).voiced);
  EXPECT_TRUE(detector.detect(x, 0.004f, 48000).voiced);
}

TEST(PitchDetector, RangeClamping) {
  struct Case {
    float minHz, maxHz, expectMin, expectMax;
  };
  const Case cases[] = {
      {55, 1200, 55, 1200}, {10, 20, 30, 50}, {3000, 3010, 3000, 3020}, {5000, 9000, 4000, 5000}, {100, 6000, 100, 5000},
  };
  for (const Case& c : cases) {
    const PitchRange r = clampPitchRange(c.minHz, c.maxHz);
    EXPECT_EQ(r.minHz, c.expectMin);
    EXPECT_EQ(r.maxHz, c.expectMax);
  }
}

TEST(PitchDetector, SmallestLagIsTwoAtLowSampleRates) {
  // sr 8000 with maxHz 5000: floor(1.6) is raised to 2, so a period of two samples is examined;
  // the refinement between c[1] = 1, c[2] = 0 and c[3] = 1.5 moves the lag to 1.9.
  PitchDetector detector(clampPitchRange(30, 5000));
  std::vector<float> x(2048);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 2 ? -0.5f : 0.5f;
  const PitchResult r = detector.detect(x, 0.5f, 8000);
  ASSERT_TRUE(r.voiced);
  EXPECT_NEAR(r.f0, 8000.0f / 1.9f, 0.01f);
}

TEST(PitchDetector, MedianOfTheLastVoicedFrames) {
  struct Case {
    const char* name;
    std::vector<double> sequence;  // Hz, 0 for silence
    float lastF0;                  // 0: unvoiced
  };
  const Case cases[] = {
      {"two 220 then 440", {220, 220, 440}, 220},
      {"one 220 then 440", {220, 440}, 330},
      {"after silence the frame is its own", {220, 220, 220, 0, 440}, 440},
      {"an out-of-range frame empties the history", {220, 220, 40, 440}, 440},
      {"five kept", {440, 440, 440, 220, 220, 220}, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PitchDetector detector(clampPitchRange(55, 1200));
    PitchResult r;
    for (double hz : c.sequence) r = detectSine(detector, hz, hz > 0 ? 0.5 : 0.0);
    EXPECT_EQ(r.voiced, c.lastF0 > 0);
    if (c.lastF0 > 0) {
      EXPECT_NEAR(r.f0, c.lastF0, 0.05);
    }
  }
}

TEST(PitchDetector, ResetEmptiesTheHistory) {
  PitchDetector detector(clampPitchRange(55, 1200));
  detectSine(detector, 220, 0.5);
  detectSine(detector, 220, 0.5);
  detector.reset();
  EXPECT_NEAR(detectSine(detector, 440, 0.5).f0, 440.02, 0.01);
}

// Sum of harmonics of `hz`: amplitudes[k] for harmonic k + 1, then an optional extra sine.
std::vector<float> partials(double hz, const std::vector<double>& amplitudes, double extraHz = 0,
                            double extraAmplitude = 0, std::size_t w = 2048, double sr = 48000.0) {
  std::vector<float> x(w);
  for (std::size_t i = 0; i < w; ++i) {
    const double t = static_cast<double>(i) / sr;
    double s = extraAmplitude * std::sin(2 * std::numbers::pi * extraHz * t);
    for (std::size_t k = 0; k < amplitudes.size(); ++k) {
      s += amplitudes[k] * std::sin(2 * std::numbers::pi * hz * static_cast<double>(k + 1) * t + 0.3 * k);
    }
    x[i] = static_cast<float>(s);
  }
  return x;
}

// A tone with the partials of the given amplitudes plus, from the release of another note, three
// partials near 7f/2, 9f/2 and 11f/2 drifting apart by `detune` per step, and fixed-seed noise.
std::vector<float> overRelease(double hz, const std::vector<double>& amplitudes, double releaseAmplitude,
                               double detune, double noise, std::size_t w) {
  std::vector<float> x = partials(hz, amplitudes, 0, 0, w);
  std::mt19937 random(5);
  std::normal_distribution<double> gauss(0, 1);
  for (std::size_t i = 0; i < w; ++i) {
    const double t = static_cast<double>(i) / 48000.0;
    double s = noise * gauss(random);
    for (int k = 7; k <= 11; k += 2) {
      s += releaseAmplitude * std::sin(2 * std::numbers::pi * hz * k / 2 * (1 + detune * (k - 8)) * t + 0.7 * k);
    }
    x[i] += static_cast<float>(s);
  }
  return x;
}

TEST(PitchDetector, OctaveCheck) {
  struct Case {
    const char* name;
    std::vector<float> x;
    float f0;
    float tolerance = 0.003f;  // a share of f0
  };
  const Case cases[] = {
      // Plain YIN dips under the threshold at half the period and reports 392 Hz.
      {"G3 whose odd partials are weak (2 % of the energy, 3f and 5f above f)",
       partials(196, {0.03, 1, 0.12, 0.5, 0.08, 0.3, 0.05, 0.2}), 196},
      {"G3 whose odd partials are weak, at W 4096",
       partials(196, {0.03, 1, 0.12, 0.5, 0.08, 0.3, 0.05, 0.2}, 0, 0, 4096), 196},
      {"G4 with a real fundamental", partials(392, {0.5, 0.25, 0.17, 0.12, 0.1, 0.08}), 392},
      {"G3 with a real fundamental", partials(196, {0.5, 0.25, 0.17, 0.12, 0.1, 0.08}), 196},
      {"G3 whose second partial is stronger than its fundamental", partials(196, {0.4, 1, 0.2, 0.2}), 196},
      // The G3 below holds 6 % of the energy and repeats only after two G4 periods, but it is one
      // partial: the leap to G4 is followed.
      {"octave leap: G4 over the ringing G3 before it",
       partials(392, {0.5, 0.25, 0.17, 0.12, 0.1, 0.08}, 196, 0.15), 392},
      {"a fifth leap: D4 over the ringing G3 before it",
       partials(293.66, {0.5, 0.25, 0.17, 0.12, 0.1, 0.08}, 196, 0.15), 293.66f},
      // The mirror: plain YIN's first dip under the threshold falls at twice the period, though
      // nothing sounds at 75.6 Hz or 226.7 Hz. The noise leaves the refinement less exact.
      {"151 Hz over another note's release",
       overRelease(151.13, {0.5, 0.3, 0.2, 0.1}, 0.1, 0.006, 0.2, 2048), 151.13f, 0.01f},
      {"151 Hz over another note's release, at W 4096",
       overRelease(151.13, {0.5, 0.3, 0.2, 0.1}, 0.1, 0.006, 0.2, 4096), 151.13f, 0.01f},
      {"76 Hz in the same noise", overRelease(75.57, {0.5, 0.3, 0.2, 0.1}, 0, 0, 0.2, 2048), 75.57f, 0.01f},
      {"76 Hz whose odd partials are weak, in noise",
       overRelease(75.57, {0.02, 0.5, 0.05, 0.3, 0.03, 0.2}, 0, 0, 0.2, 4096), 75.57f, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PitchDetector detector(clampPitchRange(55, 1200));
    const PitchResult r = detector.detect(c.x, rmsOf(c.x), 48000);
    ASSERT_TRUE(r.voiced);
    EXPECT_NEAR(r.f0, c.f0, c.f0 * c.tolerance);
  }
}

// A plucked note: partials of `hz` with the given amplitudes from `start` seconds on (until `end`),
// decaying with the time constant `decay` (0: steady).
struct Pluck {
  double start;
  double hz;
  std::vector<double> amplitudes;
  double decay;
  double end = 1e9;
};

std::vector<float> plucked(const std::vector<Pluck>& notes, double seconds) {
  std::vector<float> x(static_cast<std::size_t>(seconds * 48000.0));
  for (const Pluck& note : notes) {
    const std::size_t end = std::min(x.size(), static_cast<std::size_t>(std::min(note.end, seconds) * 48000.0));
    for (std::size_t i = static_cast<std::size_t>(note.start * 48000.0); i < end; ++i) {
      const double t = static_cast<double>(i) / 48000.0 - note.start;
      const double envelope = note.decay > 0 ? std::exp(-t / note.decay) : 1.0;
      double s = 0;
      for (std::size_t k = 0; k < note.amplitudes.size(); ++k) {
        s += note.amplitudes[k] * std::sin(2 * std::numbers::pi * note.hz * static_cast<double>(k + 1) * t + 0.4 * k);
      }
      x[i] += static_cast<float>(envelope * s);
    }
  }
  return x;
}

// Frames one hop apart as the capture cuts them: every frame from `from` seconds on must report
// `f0` within 1 %.
void expectFramesFrom(const std::vector<float>& x, double from, float f0, std::size_t w = 2048) {
  PitchDetector detector(clampPitchRange(55, 1200));
  for (std::size_t at = 0; at + w <= x.size(); at += kPitchHop) {
    const std::vector<float> window(x.begin() + static_cast<std::ptrdiff_t>(at),
                                    x.begin() + static_cast<std::ptrdiff_t>(at + w));
    const PitchResult r = detector.detect(window, rmsOf(window), 48000);
    if (static_cast<double>(at) / 48000.0 < from) continue;
    const bool right = r.voiced && std::fabs(r.f0 - f0) <= f0 * 0.01f;
    EXPECT_TRUE(right) << "window at " << static_cast<double>(at) / 48000.0 << " s: f0 " << r.f0;
    if (!right) break;
  }
}

// A note an octave up may enter while the lower one still rings; the mixture then repeats after
// the lower note's period, and only the attack tells the new note from a low one whose second
// partial is strong.
TEST(PitchDetector, RingCheck) {
  const std::vector<double> g3{0.3, 0.15, 0.09, 0.06};
  const std::vector<double> g4{0.25, 0.1, 0.05, 0.025};
  const std::vector<double> strongSecond{0.12, 0.3, 0.06, 0.06};
  struct Case {
    const char* name;
    std::vector<float> x;
    double from;
    float f0;
    std::size_t w = 2048;
  };
  const Case cases[] = {
      {"G4 entering over the release of G3", plucked({{0, 196, g3, 1.0}, {0.6, 392, g4, 0.6}}, 1.2), 0.65, 392},
      {"G4 entering over the release of a G3 25 cents flat",
       plucked({{0, 193.18, g3, 1.0}, {0.6, 392, g4, 0.6}}, 1.2), 0.65, 392},
      {"E3 entering over the release of E2, at W 4096",
       plucked({{0, 82.41, g3, 1.0}, {0.6, 164.81, g4, 0.6}}, 1.2), 0.7, 164.81f, 4096},
      {"G3 with a strong second partial, held", plucked({{0, 196, strongSecond, 0}}, 1.2), 0.05, 196},
      {"G3 with a strong second partial plucked again over its release",
       plucked({{0, 196, strongSecond, 0.4}, {0.6, 196, strongSecond, 0.6}}, 1.2), 0.05, 196},
      {"G3 with a strong second partial entering over the release of G4",
       plucked({{0, 392, g4, 0.4}, {0.6, 196, strongSecond, 0.6}}, 1.2), 0.65, 196},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFramesFrom(c.x, c.from, c.f0, c.w);
  }
}

// A note keeps the period its attack gave it while nothing attacks again: a plucked note whose
// odd partials fade first (as a room's reverberation leaves them weaker still) soon repeats after
// half its period almost as well as after the period, and plain YIN and the octave check then
// hear it an octave up. A new note that changes the octave without an attack, though, is followed.
TEST(PitchDetector, HoldCheck) {
  const std::vector<double> plain{0.5, 0.25, 0.17, 0.12, 0.1, 0.08};
  const std::vector<double> odd{0.3, 0, 0.25, 0, 0.15};
  const std::vector<double> even{0, 1, 0, 0.5, 0, 0.3, 0, 0.2};
  struct Case {
    const char* name;
    std::vector<float> x;
    double from;
    float f0;
  };
  const Case cases[] = {
      {"G4 whose odd partials fade first, after E4",
       plucked({{0, 330, plain, 0.8}, {0.75, 392, odd, 0.12}, {0.75, 392, even, 0.8}}, 1.4), 0.8, 392},
      {"a held G3 moving to G4 without an attack",
       plucked({{0, 196, plain, 0, 0.75}, {0.75, 392, plain, 0}}, 1.4), 0.8, 392},
      {"a held G4 moving to G3 without an attack",
       plucked({{0, 392, plain, 0, 0.75}, {0.75, 196, plain, 0}}, 1.4), 0.8, 196},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectFramesFrom(c.x, c.from, c.f0);
  }
}

// A held tone (three partials) under fixed-seed Gaussian noise at the given SNR, white or through
// a one-pole low-pass of coefficient `lowPass` (which, like a room's rumble, deepens d at short
// lags and so raises c at the period more than at its multiples).
std::vector<float> heldUnderNoise(double hz, double snrDb, double lowPass, double seconds) {
  const auto n = static_cast<std::size_t>(seconds * 48000.0);
  std::vector<double> tone(n), noise(n);
  std::mt19937 random(3);
  std::normal_distribution<double> gauss(0, 1);
  double toneSquares = 0, noiseSquares = 0, state = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0;
    tone[i] = 0.3 * std::sin(phase) + 0.15 * std::sin(2 * phase + 0.4) + 0.1 * std::sin(3 * phase + 0.8);
    state = lowPass * state + gauss(random);
    noise[i] = state;
    toneSquares += tone[i] * tone[i];
    noiseSquares += noise[i] * noise[i];
  }
  const double gain = std::sqrt(toneSquares / noiseSquares / std::pow(10.0, snrDb / 10.0));
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(tone[i] + gain * noise[i]);
  return x;
}

// Noise fills every dip of c, so that none may fall under the threshold and the multiples of the
// period dip about as deep as the period: plain YIN then reports a subharmonic of whichever
// multiple the noise made deepest. A held note must stay voiced at its pitch (within 25 cents)
// in all but a few frames under white noise, and in a third or more under low-passed noise at
// 5 dB (where plain YIN gets almost none).
TEST(PitchDetector, HeldNoteUnderNoise) {
  struct Case {
    const char* name;
    double hz, snrDb, lowPass;
    std::size_t leastRight;  // of 90 frames
  };
  const Case cases[] = {
      {"220 Hz, white noise at 5 dB", 220, 5, 0, 88},
      {"440 Hz, white noise at 5 dB", 440, 5, 0, 88},
      {"719 Hz, white noise at 5 dB", 718.9, 5, 0, 85},
      {"220 Hz, low-passed noise at 5 dB", 220, 5, 0.9, 45},
      {"440 Hz, low-passed noise at 5 dB", 440, 5, 0.9, 30},
      {"719 Hz, low-passed noise at 5 dB", 718.9, 5, 0.9, 25},
      {"440 Hz, low-passed noise at 10 dB", 440, 10, 0.9, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> x = heldUnderNoise(c.hz, c.snrDb, c.lowPass, 1.0);
    PitchDetector detector(clampPitchRange(65, 1400));
    std::size_t right = 0, frames = 0;
    for (std::size_t at = 0; at + 2048 <= x.size(); at += kPitchHop, ++frames) {
      const std::vector<float> window(x.begin() + static_cast<std::ptrdiff_t>(at),
                                      x.begin() + static_cast<std::ptrdiff_t>(at + 2048));
      const PitchResult r = detector.detect(window, rmsOf(window), 48000);
      if (r.voiced && std::fabs(1200.0 * std::log2(r.f0 / c.hz)) <= 25.0) ++right;
    }
    EXPECT_EQ(frames, 90u);
    EXPECT_GE(right, c.leastRight);
  }
}

// The plain definition, one lag at a time.
std::vector<float> referenceDifference(const std::vector<float>& x, std::size_t w, std::size_t tauMax) {
  std::vector<float> d(tauMax, 0.0f);
  for (std::size_t tau = 1; tau < tauMax; ++tau) {
    float sum = 0;
    for (std::size_t j = 0; j < w - tauMax; ++j) {
      const float diff = x[j] - x[j + tau];
      sum += diff * diff;
    }
    d[tau] = sum;
  }
  return d;
}

void expectPlainLoopResults(const std::function<void(const float*, std::size_t, std::size_t, float*)>& kernel) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-1, 1);
  const std::pair<std::size_t, std::size_t> shapes[] = {{2048, 873}, {4096, 873}, {4096, 1600}, {2048, 5}, {2048, 1024}};
  for (const auto& [w, tauMax] : shapes) {
    for (int frame = 0; frame < 20; ++frame) {
      SCOPED_TRACE(::testing::Message() << "W " << w << " tauMax " << tauMax << " frame " << frame);
      std::vector<float> x = sine(80.0 + 37.0 * frame, 0.4, w);
      for (float& s : x) s += 0.1f * noise(random);
      const std::vector<float> expected = referenceDifference(x, w, tauMax);
      x.resize(w + kDifferencePadding, 0.0f);
      std::vector<float> d(tauMax);
      kernel(x.data(), w, tauMax, d.data());
      for (std::size_t tau = 1; tau < tauMax; ++tau) {
        ASSERT_NEAR(d[tau], expected[tau], 1e-4f * std::max(1.0f, expected[tau])) << "lag " << tau;
      }
    }
  }
}

TEST(PitchDetector, FastDifferenceMatchesThePlainLoop) {
  const std::pair<const char*, DifferenceKernel> kernels[] = {
      {"portable", DifferenceKernel::Portable}, {"AVX2", DifferenceKernel::Avx2}, {"AVX-512", DifferenceKernel::Avx512}};
  for (const auto& [name, kernel] : kernels) {
    SCOPED_TRACE(name);
    if (!kernelRuns(kernel)) continue;  // not on this processor
    expectPlainLoopResults([kernel = kernel](const float* x, std::size_t w, std::size_t tauMax, float* d) {
      differenceFunction(kernel, x, w, tauMax, d);
    });
  }
  {
    SCOPED_TRACE("FFT");
    Autocorrelation correlation;
    expectPlainLoopResults([&correlation](const float* x, std::size_t w, std::size_t tauMax, float* d) {
      differenceByFft(correlation, x, w, tauMax, d);
    });
  }
  SCOPED_TRACE("the detector's own choice");
  expectPlainLoopResults([](const float* x, std::size_t w, std::size_t tauMax, float* d) {
    differenceFunction(x, w, tauMax, d);
  });
}

}  // namespace
}  // namespace ludara::audio
