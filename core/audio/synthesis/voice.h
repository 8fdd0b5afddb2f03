#pragma once
#include <cstdint>

namespace ludara::audio {

// One plucked tone: four harmonics (1, 1/4, 1/9, 1/16) under an 8 ms linear attack, an
// exponential decay e^(−1.6 t) and a linear fade over the last 15 % of its length.
struct Voice {
  bool active = false;
  std::uint64_t position = 0;
  std::uint64_t length = 0;
  float frequency = 0;
  float sampleRate = 0;
  float phase = 0;
  float amplitude = 0;

  // (Re)starts the voice at position 0 with phase 0; the length is floor(ms × sr / 1000) frames.
  void start(float hz, std::uint32_t millis, float sr, float amp);
  // The next sample; 0 once the position has reached the length.
  float next();
};

}  // namespace ludara::audio
