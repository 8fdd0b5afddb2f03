/*
 * Generates a tone one sample at a time. start() resets the state; next() works out the envelope
 * from the position, then advances position and phase. Clearing the active flag at the end is left
 * to the caller.
 */
#include "core/audio/synthesis/voice.h"

#include <algorithm>
#include <cmath>

namespace ludara::audio {
namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

void Voice::start(float hz, std::uint32_t millis, float sr, float amp) {
  const float frames = std::floor(static_cast<float>(millis) * sr / 1000.0f);
  active = true;
  position = 0;
  length = frames > 0.0f ? static_cast<std::uint64_t>(frames) : 0;
  frequency = hz;
  sampleRate = sr;
  phase = 0.0f;
  amplitude = amp;
}

float Voice::next() {
  if (position >= length) return 0.0f;
  const float phi = phase;
  const float harmonics =
      std::sin(phi) + std::sin(2.0f * phi) / 4.0f + std::sin(3.0f * phi) / 9.0f + std::sin(4.0f * phi) / 16.0f;
  const float t = static_cast<float>(position) / sampleRate;
  const float decay = std::exp(-1.6f * t);
  const float attack = std::min(t / 0.008f, 1.0f);
  // For a length of 1000 this is 1 up to position 850 and 0.5 at 925.
  const float release = std::min((1.0f - static_cast<float>(position) / static_cast<float>(length)) / 0.15f, 1.0f);
  phase += kTwoPi * frequency / sampleRate;
  // One subtraction is enough while the frequency does not exceed the sample rate.
  if (phase > kTwoPi) phase -= kTwoPi;
  ++position;
  return harmonics * (decay * (release * attack)) * amplitude;
}

}  // namespace ludara::audio
