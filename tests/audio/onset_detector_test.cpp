/*
 * Checks onset picking on hand-made flux sequences, then the path from samples to an onset, then
 * the transform on its own. The flux tests push one value per frame into a fresh detector and
 * collect what it returns; an onset comes out only after later frames have confirmed the peak, but
 * carries the time of the peak itself. The transform is held to the direct sum within a tolerance
 * and to a scalar version bit for bit.
 */
#include "core/audio/analysis/onset_detector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "core/audio/analysis/fft.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

// Frames 10 ms apart; returns every onset reported.
std::vector<Onset> pick(const std::vector<float>& fluxes, float floor = 40.0f, float sensitivity = 1.6f) {
  OnsetDetector detector(floor, sensitivity);
  std::vector<Onset> onsets;
  for (std::size_t i = 0; i < fluxes.size(); ++i) {
    // The onset returned on this push belongs to an earlier frame, so its own t is what the tests
    // compare, not the time pushed here.
    if (auto onset = detector.pushFlux(0.01 * static_cast<double>(i), fluxes[i])) onsets.push_back(*onset);
  }
  return onsets;
}

std::vector<float> flat(std::size_t n, float value) { return std::vector<float>(n, value); }

// Joins the sequences end to end, with no elementwise sum: flat(13, 50) followed by {81, 50, 50}
// has its peak at index 13, which is 0.13 s.
std::vector<float> operator+(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(OnsetDetector, PeakPicking) {
  struct Case {
    const char* name;
    std::vector<float> fluxes;
    std::vector<double> times;
    std::vector<float> strengths;
  };
  // A peak must exceed both the floor and sensitivity × median, and its strength is the flux less
  // the median: 81 passes 1.6 × 50 = 80 and gives 31. With median 10 the product is only 16, so
  // the floor of 40 decides.
  const Case cases[] = {
      {"median 50: 79 is under 1.6 × 50", flat(13, 50) + std::vector<float>{79, 50, 50}, {}, {}},
      {"median 50: 81 is over 1.6 × 50", flat(13, 50) + std::vector<float>{81, 50, 50}, {0.13}, {31}},
      {"median 10: the floor 40 decides (39)", flat(13, 10) + std::vector<float>{39, 10, 10}, {}, {}},
      {"median 10: the floor 40 decides (41)", flat(13, 10) + std::vector<float>{41, 10, 10}, {0.13}, {31}},
      {"peaks 40 ms apart: one onset", flat(12, 1) + std::vector<float>{100, 1, 1, 1, 100, 1, 1}, {0.12}, {99}},
      {"peaks 70 ms apart: two onsets", flat(12, 1) + std::vector<float>{100, 1, 1, 1, 1, 1, 1, 100, 1, 1},
       {0.12, 0.19}, {99, 99}},
      {"plateau: the first of two equal frames", flat(12, 1) + std::vector<float>{100, 100, 1, 1, 1}, {0.12}, {99}},
      {"a larger neighbour blocks the peak", flat(12, 1) + std::vector<float>{100, 101, 1, 1, 1}, {0.13}, {100}},
      {"earliest onset: the sixth frame, seen at the eighth", std::vector<float>{0, 0, 0, 0, 0, 100, 0, 0},
       {0.05}, {100}},
      {"too little history before the eighth frame", std::vector<float>{0, 0, 100, 0, 0, 0, 0, 0}, {}, {}},
      {"silence", flat(200, 0), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto onsets = pick(c.fluxes);
    ASSERT_EQ(onsets.size(), c.times.size());
    for (std::size_t i = 0; i < onsets.size(); ++i) {
      EXPECT_NEAR(onsets[i].t, c.times[i], 1e-12);
      EXPECT_FLOAT_EQ(onsets[i].strength, c.strengths[i]);
    }
  }
}

TEST(OnsetDetector, SensitivityMultipliesTheMedian) {
  // A floor of 1 leaves the decision to the median: 81 is over 1.6 × 50 = 80 but under 2.0 × 50 =
  // 100.
  EXPECT_TRUE(pick(flat(13, 50) + std::vector<float>{81, 50, 50}, 1, 1.6f).size() == 1);
  EXPECT_TRUE(pick(flat(13, 50) + std::vector<float>{81, 50, 50}, 1, 2.0f).empty());
}

TEST(OnsetDetector, ClickAfterSilenceOnWindows) {
  // A click in a stream of 512-sample hops over 1024-sample windows.
  constexpr std::size_t kHop = 512;
  std::vector<float> signal(40 * kHop, 0.0f);
  const std::size_t clickAt = 20 * kHop + 100;
  for (std::size_t i = 0; i < 64; ++i) signal[clickAt + i] = (i % 2 ? -0.8f : 0.8f) * (1.0f - i / 64.0f);

  OnsetDetector detector(40.0f, 1.6f);
  std::vector<Onset> onsets;
  for (std::size_t frame = 0; (frame + 2) * kHop <= signal.size(); ++frame) {
    // Each window is stamped at its centre. Frame 19 covers samples 9728 to 10751 and gets 20 ×
    // 512 / 48000, about 0.2133 s; the click at sample 10340 starts 612 samples into it, but only
    // 100 into the next window.
    const double t = static_cast<double>((frame + 1) * kHop) / 48000.0;
    if (auto o = detector.process(std::span<const float>(signal.data() + frame * kHop, 1024), t)) onsets.push_back(*o);
  }
  ASSERT_EQ(onsets.size(), 1u);
  // The click lies in the windows of frames 19 and 20; the one with the click nearer its
  // centre (frame 20, whose window starts at the click's hop) has the larger flux.
  EXPECT_NEAR(onsets[0].t, 20.0 * kHop / 48000.0, 1e-12);
  EXPECT_GT(onsets[0].strength, 40.0f);
}

TEST(Fft, MatchesTheDefinition) {
  constexpr std::size_t n = 64;
  std::vector<float> re(n), im(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) re[i] = std::sin(0.3f * i) + 0.25f * std::cos(1.7f * i) + (i == 5 ? 1.0f : 0.0f);
  // The transform works in place, so the direct sum below needs its own copy of the input.
  const std::vector<float> input = re;
  Fft(n).transform(re.data(), im.data());
  for (std::size_t k = 0; k < n; ++k) {
    double sumRe = 0, sumIm = 0;
    for (std::size_t j = 0; j < n; ++j) {
      const double angle = -2.0 * std::numbers::pi * static_cast<double>(k * j) / n;
      sumRe += input[j] * std::cos(angle);
      sumIm += input[j] * std::sin(angle);
    }
    EXPECT_NEAR(re[k], sumRe, 1e-4);
    EXPECT_NEAR(im[k], sumIm, 1e-4);
  }
}

// A plain radix-2 transform, one butterfly at a time, with the twiddle factors Fft documents:
// per stage a running product from 1, times e^(−2πi/span) per step, in float.
void referenceTransform(std::vector<float>& re, std::vector<float>& im) {
  const std::size_t n = re.size();
  // Puts the input in bit-reversed order. j is the reversal of i, counted up by carrying from the
  // top bit downwards: for n = 8 it runs 4, 2, 6 while i runs 1, 2, 3.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    // Swaps each pair once; without the test, 1 and 4 would be exchanged at i = 1 and put back at
    // i = 4.
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (std::size_t span = 2; span <= n; span <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(span);
    const auto stepRe = static_cast<float>(std::cos(angle));
    const auto stepIm = static_cast<float>(std::sin(angle));
    // The rounding errors of the running product are part of the expected result, so computing
    // each factor afresh would change the last bits.
    float wRe = 1.0f, wIm = 0.0f;
    for (std::size_t k = 0; k < span / 2; ++k) {
      for (std::size_t a = k; a < n; a += span) {
        const std::size_t b = a + span / 2;
        const float vRe = re[b] * wRe - im[b] * wIm;
        const float vIm = re[b] * wIm + im[b] * wRe;
        // The b half is written first because it still needs the old value at a.
        re[b] = re[a] - vRe;
        im[b] = im[a] - vIm;
        re[a] += vRe;
        im[a] += vIm;
      }
      const float nextRe = wRe * stepRe - wIm * stepIm;
      wIm = wRe * stepIm + wIm * stepRe;
      wRe = nextRe;
    }
  }
}

// The butterflies run four at a time from span 8 on; they must round exactly as the scalar ones
// (a fused multiply-add or a reordered sum would change the onset fluxes from build to build).
TEST(Fft, VectorisedButterfliesAreBitIdenticalToScalar) {
  std::mt19937 random(20261215);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  for (const std::size_t n : {2u, 4u, 8u, 16u, 64u, 512u, 2048u, 4096u}) {
    SCOPED_TRACE(n);
    std::vector<float> re(n), im(n);
    for (std::size_t i = 0; i < n; ++i) {
      re[i] = sample(random);
      im[i] = sample(random);
    }
    std::vector<float> expectedRe = re, expectedIm = im;
    referenceTransform(expectedRe, expectedIm);
    Fft(n).transform(re.data(), im.data());
    std::size_t differing = 0;
    for (std::size_t k = 0; k < n; ++k) {
      // Compares bit patterns because == would accept 0.0 for -0.0.
      if (std::bit_cast<std::uint32_t>(re[k]) != std::bit_cast<std::uint32_t>(expectedRe[k]) ||
          std::bit_cast<std::uint32_t>(im[k]) != std::bit_cast<std::uint32_t>(expectedIm[k])) {
        ++differing;
      }
    }
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace
}  // namespace ludara::audio
