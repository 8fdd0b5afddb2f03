#include "core/audio/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace ludara::audio {

void fftInPlace(float* re, float* im, std::size_t n) {
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (std::size_t span = 2; span <= n; span <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(span);
    const auto stepRe = static_cast<float>(std::cos(angle));
    const auto stepIm = static_cast<float>(std::sin(angle));
    const std::size_t half = span / 2;
    for (std::size_t start = 0; start < n; start += span) {
      float wRe = 1.0f, wIm = 0.0f;
      for (std::size_t k = 0; k < half; ++k) {
        const std::size_t a = start + k, b = a + half;
        const float vRe = re[b] * wRe - im[b] * wIm;
        const float vIm = re[b] * wIm + im[b] * wRe;
        re[b] = re[a] - vRe;
        im[b] = im[a] - vIm;
        re[a] += vRe;
        im[a] += vIm;
        const float nextRe = wRe * stepRe - wIm * stepIm;
        wIm = wRe * stepIm + wIm * stepRe;
        wRe = nextRe;
      }
    }
  }
}

}  // namespace ludara::audio
