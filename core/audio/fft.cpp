/*
 * Computes an unscaled forward FFT in place on separate real and imaginary arrays of n floats,
 * where n must be a power of two. The constructor prepares the swaps and twiddle factors, so
 * transform() allocates nothing and changes no member.
 */
#include "core/audio/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace ludara::audio {

Fft::Fft(std::size_t n) : m_n(n) {
  // j follows i with its bits reversed, by adding one from the top bit and carrying downwards. For
  // n = 8, i = 1 gives 4 and i = 3 gives 6; testing i < j stores each pair once.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      m_swaps.push_back(i);
      m_swaps.push_back(j);
    }
  }
  for (std::size_t span = 2; span <= n; span <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(span);
    const auto stepRe = static_cast<float>(std::cos(angle));
    const auto stepIm = static_cast<float>(std::sin(angle));
    float wRe = 1.0f, wIm = 0.0f;
    for (std::size_t k = 0; k < span / 2; ++k) {
      m_twiddleRe.push_back(wRe);
      m_twiddleIm.push_back(wIm);
      const float nextRe = wRe * stepRe - wIm * stepIm;
      wIm = wRe * stepIm + wIm * stepRe;
      wRe = nextRe;
    }
  }
}

void Fft::transform(float* re, float* im) const {
  for (std::size_t s = 0; s < m_swaps.size(); s += 2) {
    std::swap(re[m_swaps[s]], re[m_swaps[s + 1]]);
    std::swap(im[m_swaps[s]], im[m_swaps[s + 1]]);
  }
  // Span 2: the only twiddle factor is exactly 1, so the butterflies are a sum and a difference.
  for (std::size_t a = 0; a + 1 < m_n; a += 2) {
    const float bRe = re[a + 1], bIm = im[a + 1];
    re[a + 1] = re[a] - bRe;
    im[a + 1] = im[a] - bIm;
    re[a] += bRe;
    im[a] += bIm;
  }
  // Skips the single factor stored for span 2. For n = 8 the spans hold 1, 2 and 4 factors, so
  // span 4 starts at index 1 and span 8 at 3.
  const float* twRe = m_twiddleRe.data() + 1;
  const float* twIm = m_twiddleIm.data() + 1;
  for (std::size_t span = 4; span <= m_n; span <<= 1) {
    const std::size_t half = span / 2;
    for (std::size_t start = 0; start < m_n; start += span) {
      float* aRe = re + start;
      float* aIm = im + start;
      float* bRe = aRe + half;
      float* bIm = aIm + half;
      for (std::size_t k = 0; k < half; ++k) {
        const float vRe = bRe[k] * twRe[k] - bIm[k] * twIm[k];
        const float vIm = bRe[k] * twIm[k] + bIm[k] * twRe[k];
        // b is written first because it needs the old a.
        bRe[k] = aRe[k] - vRe;
        bIm[k] = aIm[k] - vIm;
        aRe[k] += vRe;
        aIm[k] += vIm;
      }
    }
    twRe += half;
    twIm += half;
  }
}

}  // namespace ludara::audio
