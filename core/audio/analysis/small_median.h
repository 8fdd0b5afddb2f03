#pragma once
#include <array>
#include <cstddef>

namespace ludara::audio {

// Median of the first `count` values (count ≥ 1) without allocating: the middle value, or the
// mean of the two middle values for an even count.
template <std::size_t N>
float smallMedian(const std::array<float, N>& values, std::size_t count) {
  std::array<float, N> sorted = values;
  for (std::size_t i = 1; i < count; ++i) {
    const float v = sorted[i];
    std::size_t j = i;
    for (; j > 0 && v < sorted[j - 1]; --j) sorted[j] = sorted[j - 1];
    sorted[j] = v;
  }
  if (count % 2 == 1) return sorted[count / 2];
  return (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0f;
}

}  // namespace ludara::audio
