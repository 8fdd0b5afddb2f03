#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "core/audio/analysis/fft.h"

namespace ludara::audio {

struct PitchRange {
  float minHz = 55.0f;
  float maxHz = 1200.0f;
};

// The search range actually used: minHz within 30…4000, maxHz within minHz + 20…5000.
PitchRange clampPitchRange(float minHz, float maxHz);

// Capture advances its pitch windows by this many samples, so consecutive frames lie one hop apart.
inline constexpr std::size_t kPitchHop = 512;

struct PitchResult {
  bool voiced = false;
  float f0 = 0;    // smoothed, meaningful only when voiced
  float conf = 0;  // 0 when unvoiced
};

// d[τ] = Σ_{j < W − τmax} (x[j] − x[j + τ])² for τ = 0 … τmax − 1; the same number of terms for
// every lag. `x` must hold W + kDifferencePadding readable samples (the padding may be zero).
inline constexpr std::size_t kDifferencePadding = 128;
void differenceFunction(const float* x, std::size_t w, std::size_t tauMax, float* d);

// The instruction-set variants of the difference function; differenceFunction() uses the best
// one this processor runs. Named so that each can be checked on a machine that has it.
enum class DifferenceKernel { Portable, Avx2, Avx512 };
bool kernelRuns(DifferenceKernel kernel);
void differenceFunction(DifferenceKernel kernel, const float* x, std::size_t w, std::size_t tauMax, float* d);

// The same d through an FFT autocorrelation r: d[τ] = Σ x[j]² + Σ x[j + τ]² − 2·r[τ] over the
// same terms. It matches the direct kernels within float rounding of the window's energy (not of
// d itself) and costs about the same at every lag count, so it wins on long searches.
void differenceByFft(Autocorrelation& correlation, const float* x, std::size_t w, std::size_t tauMax, float* d);

// A YIN-family detector: level gate, cumulative mean normalised difference with an absolute
// threshold, an octave check (the longer period when the shorter one is only its even
// partials) and its mirror (the shorter period when the longer one has no odd partials at f and
// 3f), a ring check over the last frames (the shorter period when a new note an octave up
// enters over the release of the lower one), a hold (the period heard clearly since the note's
// attack, where a room's reverberation later makes another octave repeat as well), parabolic
// refinement, range check and a median over the last five voiced frames. Scratch memory grows on
// the first frames and is then reused.
class PitchDetector {
 public:
  explicit PitchDetector(PitchRange range);

  PitchResult detect(std::span<const float> window, float rms, float sampleRate);
  void reset();
  const PitchRange& range() const { return m_range; }

 private:
  PitchResult unvoiced();
  float smooth(float f);
  void difference(std::size_t w, std::size_t tauMax);
  std::size_t shortestPeriod(std::size_t w, std::size_t tau, std::size_t tauMin) const;
  bool oddPartialsAbsent(std::size_t w, std::size_t tau) const;
  std::size_t octaveCheck(std::size_t w, std::size_t tau, std::size_t tauMax) const;
  std::size_t halvingCheck(std::size_t w, std::size_t tau, std::size_t tauMin) const;
  bool ringCheck(std::size_t w, std::size_t tau, std::size_t tauMin, std::size_t tauMax);
  std::size_t holdCheck(std::size_t w, std::size_t tau, std::size_t period, std::size_t tauMax);
  std::size_t heldPeriod(std::size_t w, std::size_t tau, std::size_t period, std::size_t tauMax) const;
  std::size_t dipNear(std::size_t lag, std::size_t tauMax) const;
  bool clearlyHeard(std::size_t tau, std::size_t period, std::size_t tauMax) const;
  float uncancelled(std::size_t w, std::size_t lag, std::size_t tauMax) const;

  // One voiced frame at its lag τ: the mean square of the span d sums over and that of the
  // partials which the half period τ/2 cancels, the odd partials of τ.
  struct Levels {
    std::size_t lag = 0;
    float energy = 0;
    float odd = 0;
  };
  Levels levelsAt(std::size_t w, std::size_t tau, std::size_t tauMax) const;
  bool newNoteOverRing(const Levels& now, std::size_t w) const;
  const Levels& framesBack(std::size_t n) const;

  static constexpr std::size_t kHistoryLimit = 5;
  PitchRange m_range;
  float m_threshold = 0.15f;
  std::array<float, kHistoryLimit> m_history{};  // oldest first
  std::size_t m_historyCount = 0;
  // The levels of the last consecutive voiced frames (three windows of the longer size), a ring
  // whose newest entry is just before m_levelNext.
  static constexpr std::size_t kLevelFrames = 3 * 4096 / kPitchHop;
  std::array<Levels, kLevelFrames> m_levels{};
  std::size_t m_levelCount = 0;
  std::size_t m_levelNext = 0;
  // The lag whose odd partials are the release of an earlier note under a new one, and their
  // level when that was found; lag 0 when no such release is followed.
  Levels m_ring;
  // The period (a lag) the note has held since its attack, clearly heard; 0 when none is held.
  std::size_t m_held = 0;
  // The least mean square of the partials the held period left uncancelled while it was held.
  float m_heldUncancelled = 0;
  // The energy of the frame whose period is held.
  float m_heldEnergy = 0;
  std::vector<float> m_padded;
  std::vector<float> m_difference;
  std::vector<float> m_normalised;
  Autocorrelation m_correlation;
};

}  // namespace ludara::audio
