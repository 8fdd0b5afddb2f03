#include "core/audio/analysis/fft.h"

#include <fftw3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <utility>

namespace ludara::audio {

Fft::Fft(std::size_t n) : m_n(n) {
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

namespace {

// Four lanes: SSE2, which every x86-64 processor has.
typedef float Lanes4 __attribute__((vector_size(16)));

inline Lanes4 load4(const float* p) {
  Lanes4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store4(float* p, Lanes4 v) { std::memcpy(p, &v, sizeof v); }

void butterflies(float* aRe, float* aIm, float* bRe, float* bIm, const float* twRe, const float* twIm,
                 std::size_t half) {
  for (std::size_t k = 0; k < half; ++k) {
    const float vRe = bRe[k] * twRe[k] - bIm[k] * twIm[k];
    const float vIm = bRe[k] * twIm[k] + bIm[k] * twRe[k];
    bRe[k] = aRe[k] - vRe;
    bIm[k] = aIm[k] - vIm;
    aRe[k] += vRe;
    aIm[k] += vIm;
  }
}

// The same butterflies four at a time: each lane does exactly the scalar operations, in the same
// order and without fused multiply-adds, so the results are bit for bit those of butterflies().
void butterflies4(float* aRe, float* aIm, float* bRe, float* bIm, const float* twRe, const float* twIm,
                  std::size_t half) {
  for (std::size_t k = 0; k < half; k += 4) {
    const Lanes4 br = load4(bRe + k), bi = load4(bIm + k), tr = load4(twRe + k), ti = load4(twIm + k);
    const Lanes4 ar = load4(aRe + k), ai = load4(aIm + k);
    const Lanes4 vRe = br * tr - bi * ti;
    const Lanes4 vIm = br * ti + bi * tr;
    store4(bRe + k, ar - vRe);
    store4(bIm + k, ai - vIm);
    store4(aRe + k, ar + vRe);
    store4(aIm + k, ai + vIm);
  }
}

}  // namespace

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
  const float* twRe = m_twiddleRe.data() + 1;
  const float* twIm = m_twiddleIm.data() + 1;
  for (std::size_t span = 4; span <= m_n; span <<= 1) {
    const std::size_t half = span / 2;
    for (std::size_t start = 0; start < m_n; start += span) {
      float* aRe = re + start;
      float* aIm = im + start;
      float* bRe = aRe + half;
      float* bIm = aIm + half;
      if (half % 4 == 0) {
        butterflies4(aRe, aIm, bRe, bIm, twRe, twIm, half);
      } else {
        butterflies(aRe, aIm, bRe, bIm, twRe, twIm, half);
      }
    }
    twRe += half;
    twIm += half;
  }
}

namespace {

// FFTW's planner (making and destroying plans) may run on one thread at a time.
std::mutex& plannerMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

// FFTW_ESTIMATE: the plan depends on the size alone, so every run gives the same rounding
// (FFTW_MEASURE may pick another algorithm from one run to the next).
struct Autocorrelation::Plans {
  explicit Plans(std::size_t n)
      : size(n),
        real(fftwf_alloc_real(n)),
        spectrum(fftwf_alloc_complex(n / 2 + 1)),
        lagged(fftwf_alloc_complex(n / 2 + 1)) {
    const std::lock_guard lock(plannerMutex());
    forward = fftwf_plan_dft_r2c_1d(static_cast<int>(n), real, spectrum, FFTW_ESTIMATE);
    inverse = fftwf_plan_dft_c2r_1d(static_cast<int>(n), spectrum, real, FFTW_ESTIMATE);
  }
  ~Plans() {
    const std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(real);
    fftwf_free(spectrum);
    fftwf_free(lagged);
  }
  Plans(const Plans&) = delete;
  Plans& operator=(const Plans&) = delete;

  std::size_t size;
  float* real;
  fftwf_complex* spectrum;
  fftwf_complex* lagged;
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
};

Autocorrelation::Autocorrelation() = default;
Autocorrelation::~Autocorrelation() = default;
Autocorrelation::Autocorrelation(Autocorrelation&&) noexcept = default;
Autocorrelation& Autocorrelation::operator=(Autocorrelation&&) noexcept = default;

Autocorrelation::Plans& Autocorrelation::plansFor(std::size_t size) {
  for (const auto& plans : m_plans) {
    if (plans->size == size) return *plans;
  }
  return *m_plans.emplace_back(std::make_unique<Plans>(size));
}

void Autocorrelation::compute(const float* x, std::size_t w, std::size_t terms, std::size_t lags, float* r) {
  const std::size_t n = std::bit_ceil(w);
  const std::size_t bins = n / 2 + 1;
  Plans& p = plansFor(n);
  // Padding to n ≥ terms + lags keeps the circular correlation from wrapping onto the lags.
  std::copy(x, x + w, p.real);
  std::fill(p.real + w, p.real + n, 0.0f);
  fftwf_execute_dft_r2c(p.forward, p.real, p.lagged);
  std::fill(p.real + terms, p.real + w, 0.0f);
  fftwf_execute_dft_r2c(p.forward, p.real, p.spectrum);
  for (std::size_t k = 0; k < bins; ++k) {
    const float aRe = p.spectrum[k][0], aIm = p.spectrum[k][1];
    const float bRe = p.lagged[k][0], bIm = p.lagged[k][1];
    p.spectrum[k][0] = aRe * bRe + aIm * bIm;
    p.spectrum[k][1] = aRe * bIm - aIm * bRe;
  }
  fftwf_execute_dft_c2r(p.inverse, p.spectrum, p.real);
  const float scale = 1.0f / static_cast<float>(n);
  for (std::size_t tau = 0; tau < lags; ++tau) r[tau] = p.real[tau] * scale;
}

}  // namespace ludara::audio
