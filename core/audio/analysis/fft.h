#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace ludara::audio {

// In-place iterative radix-2 transform without scaling, X[k] = Σ x[n]·e^(−2πikn/N), for one
// power-of-two size. Real and imaginary parts are kept in separate arrays.
class Fft {
 public:
  explicit Fft(std::size_t n);
  void transform(float* re, float* im) const;

 private:
  std::size_t m_n;
  std::vector<std::size_t> m_swaps;  // pairs (i, j) of the bit-reversal permutation
  // For each stage of span 2, 4, …, n: its span/2 twiddle factors, made by the same running
  // product (start at 1, multiply by e^(−2πi/span) per step) the butterflies would use, so that
  // a table lookup gives exactly the value the product would.
  std::vector<float> m_twiddleRe;
  std::vector<float> m_twiddleIm;
};

// r[τ] = Σ_{j < terms} x[j]·x[j + τ] for τ = 0 … lags − 1, through real FFTs (FFTW) of the
// window zero-padded to a power of two: conj(FFT(x[0..terms))) · FFT(x[0..w)), transformed back.
// Needs terms + lags ≤ w. Plans and buffers are made for each new size (under a lock, since
// FFTW's planner is not thread-safe) and kept, so a warm object allocates nothing.
class Autocorrelation {
 public:
  Autocorrelation();
  ~Autocorrelation();
  Autocorrelation(const Autocorrelation&) = delete;
  Autocorrelation& operator=(const Autocorrelation&) = delete;
  Autocorrelation(Autocorrelation&&) noexcept;
  Autocorrelation& operator=(Autocorrelation&&) noexcept;

  void compute(const float* x, std::size_t w, std::size_t terms, std::size_t lags, float* r);

 private:
  struct Plans;
  Plans& plansFor(std::size_t size);
  std::vector<std::unique_ptr<Plans>> m_plans;  // one per transform size met so far
};

}  // namespace ludara::audio
