#pragma once
#include <cstddef>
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

}  // namespace ludara::audio
