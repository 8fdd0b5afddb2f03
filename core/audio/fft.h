#pragma once
#include <cstddef>

namespace ludara::audio {

// In-place iterative radix-2 transform without scaling, X[k] = Σ x[n]·e^(−2πikn/N). n must be a
// power of two. Real and imaginary parts are kept in separate arrays.
void fftInPlace(float* re, float* im, std::size_t n);

}  // namespace ludara::audio
