#include "core/audio/analysis/pitch_detector.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/audio/analysis/small_median.h"

namespace ludara::audio {
namespace {

// The difference function is the whole cost of a frame (about a million multiply-adds). Each
// pass keeps 64 consecutive lags in eight 8-wide accumulators (sixteen 4-wide ones without
// AVX2, 128 lags in 16-wide ones with AVX-512), so one broadcast of x[j] feeds them all, and the eight independent chains hide the
// latency of the adds. The kernel is chosen once at run time, so one binary runs everywhere. Every lag still sums
// its terms in order j = 0, 1, …, so the results match a plain loop up to float rounding.
constexpr std::size_t kLagsPerPass = 64;
constexpr std::size_t kWideLagsPerPass = 128;  // the AVX-512 kernel: eight 16-wide accumulators

// Four lanes: the width of SSE2, which every x86-64 processor has.
typedef float Lanes4 __attribute__((vector_size(16)));

inline void load4(Lanes4& v, const float* p) { std::memcpy(&v, p, sizeof v); }

void storeLags(const float* block, std::size_t first, std::size_t tauMax, float* d,
               std::size_t lagsPerPass = kLagsPerPass) {
  const std::size_t count = std::min(lagsPerPass, tauMax - first);
  std::memcpy(d + first, block, count * sizeof(float));
}

void differencePortable(const float* x, std::size_t w, std::size_t tauMax, float* d) {
  const std::size_t terms = w - tauMax;
  for (std::size_t first = 0; first < tauMax; first += kLagsPerPass) {
    Lanes4 acc[16] = {};
    for (std::size_t j = 0; j < terms; ++j) {
      const float xj = x[j];
      const Lanes4 a = {xj, xj, xj, xj};
      const float* lagged = x + j + first;
#pragma GCC unroll 16
      for (int k = 0; k < 16; ++k) {
        Lanes4 lag;
        load4(lag, lagged + 4 * k);
        const Lanes4 diff = a - lag;
        acc[k] += diff * diff;
      }
    }
    float block[kLagsPerPass];
    std::memcpy(block, acc, sizeof block);
    storeLags(block, first, tauMax, d);
  }
}

__attribute__((target("avx2,fma"))) void differenceAvx2(const float* x, std::size_t w, std::size_t tauMax,
                                                         float* d) {
  const std::size_t terms = w - tauMax;
  for (std::size_t first = 0; first < tauMax; first += kLagsPerPass) {
    __m256 acc0 = _mm256_setzero_ps(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
    __m256 acc4 = acc0, acc5 = acc0, acc6 = acc0, acc7 = acc0;
    for (std::size_t j = 0; j < terms; ++j) {
      const __m256 a = _mm256_broadcast_ss(x + j);
      const float* lagged = x + j + first;
      __m256 d0 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged));
      __m256 d1 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged + 8));
      __m256 d2 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged + 16));
      __m256 d3 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged + 24));
      __m256 d4 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged + 32));
      __m256 d5 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged + 40));
      __m256 d6 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged + 48));
      __m256 d7 = _mm256_sub_ps(a, _mm256_loadu_ps(lagged + 56));
      acc0 = _mm256_fmadd_ps(d0, d0, acc0);
      acc1 = _mm256_fmadd_ps(d1, d1, acc1);
      acc2 = _mm256_fmadd_ps(d2, d2, acc2);
      acc3 = _mm256_fmadd_ps(d3, d3, acc3);
      acc4 = _mm256_fmadd_ps(d4, d4, acc4);
      acc5 = _mm256_fmadd_ps(d5, d5, acc5);
      acc6 = _mm256_fmadd_ps(d6, d6, acc6);
      acc7 = _mm256_fmadd_ps(d7, d7, acc7);
    }
    float block[kLagsPerPass];
    _mm256_storeu_ps(block, acc0);
    _mm256_storeu_ps(block + 8, acc1);
    _mm256_storeu_ps(block + 16, acc2);
    _mm256_storeu_ps(block + 24, acc3);
    _mm256_storeu_ps(block + 32, acc4);
    _mm256_storeu_ps(block + 40, acc5);
    _mm256_storeu_ps(block + 48, acc6);
    _mm256_storeu_ps(block + 56, acc7);
    storeLags(block, first, tauMax, d);
  }
}

__attribute__((target("avx512f"))) void differenceAvx512(const float* x, std::size_t w, std::size_t tauMax,
                                                          float* d) {
  const std::size_t terms = w - tauMax;
  for (std::size_t first = 0; first < tauMax; first += kWideLagsPerPass) {
    __m512 acc[8];
    for (__m512& a : acc) a = _mm512_setzero_ps();
    for (std::size_t j = 0; j < terms; ++j) {
      const __m512 a = _mm512_set1_ps(x[j]);
      const float* lagged = x + j + first;
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        const __m512 diff = _mm512_sub_ps(a, _mm512_loadu_ps(lagged + 16 * k));
        acc[k] = _mm512_fmadd_ps(diff, diff, acc[k]);
      }
    }
    float block[kWideLagsPerPass];
    for (int k = 0; k < 8; ++k) _mm512_storeu_ps(block + 16 * k, acc[k]);
    storeLags(block, first, tauMax, d, kWideLagsPerPass);
  }
}

using KernelFunction = void (*)(const float*, std::size_t, std::size_t, float*);

KernelFunction kernelFunction(DifferenceKernel kernel) {
  switch (kernel) {
    case DifferenceKernel::Avx512:
      return differenceAvx512;
    case DifferenceKernel::Avx2:
      return differenceAvx2;
    case DifferenceKernel::Portable:
      break;
  }
  return differencePortable;
}

KernelFunction chooseKernel() {
  for (const DifferenceKernel k : {DifferenceKernel::Avx512, DifferenceKernel::Avx2}) {
    if (kernelRuns(k)) return kernelFunction(k);
  }
  return differencePortable;
}

// Converts a non-negative float to an unsigned lag; negative (and NaN) values become 0.
std::size_t toLag(float value) {
  if (!(value > 0.0f)) return 0;
  return static_cast<std::size_t>(value);
}

// The FFT evaluation costs about the same whatever τmax is (9 µs at W 2048, 19 µs at 4096 with
// FFTW on an AVX-512 machine, where the direct kernels take 23 and 72 µs for τmax 873); the
// direct kernels cost (W − τmax)·τmax multiply-adds and win only on short searches (τmax 80:
// 7 µs and 13 µs). They break even near τmax 100 at both sizes, that is near 100·W multiply-adds
// (bench/audio: BM_DifferenceKernel, BM_DifferenceByFft).
constexpr std::size_t kFftBreakEvenLags = 100;

// The octave check. On plucked timbres whose odd partials are weak (FluidR3's shamisen from G4
// to B4: the fundamental holds 0.4 % of the energy, all odd partials about 5 %), c dips under the
// threshold at half the period and plain YIN reports the octave above. The check asks three
// things of the signal before it reports the longer period 2τ:
// - the odd partials of 2τ are no accident of noise: c[τ] ≥ kOddFloor (c[τ] is about twice
//   their share of the energy, so they hold at least 1 %);
// - the signal repeats after 2τ far better than after τ: d[2τ] ≤ kRepeatRatio × d[τ];
// - those odd partials are not just one partial at f/2: its mean square is at most
//   kSubShare × theirs. A lone partial an octave down is the ringing of the previous note
//   under an octave leap (or a hum), which a tone at f with an extra sine explains as well; only
//   partials between the harmonics of f (3f/2, 5f/2, …) prove the longer period.
// Measured on every voiced frame of the corpus in bench/corpus (11 General MIDI timbres, 16 300
// frames in the middle of notes) with c[τ] ≥ 0.02 and d[2τ] ≤ 0.05 d[τ]: the 308 frames in which
// plain YIN hears the shamisen an octave high have d[2τ]/d[τ] ≤ 0.013 and a sub-partial
// share of 0.06–0.07 of the odd energy; right frames of octave leaps (steel guitar, banjo) have
// 0.57 or more; so 0.4 sits between them. With kRepeatRatio 0.05 the check also corrects 26 viola
// frames (F#3) and moves no right frame; at 0.03 it corrects 11 of them, at 0.1 banjo leap frames
// would pass the first two tests and rely on the third alone.
constexpr float kOddFloor = 0.02f;
constexpr float kRepeatRatio = 0.05f;
constexpr float kSubShare = 0.4f;

// The halving check, the octave check's mirror. A new note over the release of an unrelated
// earlier one (FluidR3's steel guitar at 151 Hz after 175 Hz, its sitar at 240 Hz after 277 Hz)
// repeats badly after every lag, and the first dip under the threshold may fall at twice its
// period. Such a dip is weak, c[τ/2] is about as deep, and the partials that would make τ the
// period — at f and 3f of f = 1/τ — are missing: they hold 10⁻⁴ to 6·10⁻³ of the partial at 2f.
// What spoils the repetition after τ/2 is then no partial of τ but the other note, and τ/2 is
// reported. Measured on the corpus in bench/corpus (about 30 000 frames inside notes): among
// right frames with c[τ] ≥ kWeakDip and c[τ/2] ≤ kHalfDepth × c[τ] the lowest odd share is
// 0.0013 (one choir frame) and then 0.005 and above, on the sitar (whose fundamental is weak
// but whose c[τ/2] is 5 to 20 times c[τ]) 0.009 and above; the frames wrong an octave low have
// c[τ] ≥ 0.107 and c[τ/2] ≤ 1.6 c[τ]. A clear dip (c[τ] below kWeakDip) is never questioned,
// which also keeps the three filters off almost every frame.
constexpr float kWeakDip = 0.1f;
constexpr float kHalfDepth = 2.0f;
constexpr float kOddAbsent = 0.003f;

// The shortest period. Noise fills every dip of c: at 10 dB under a room's rumble, c at the period
// and at each of its multiples lies near 0.2-0.3, none under the threshold, and which multiple
// is deepest is chance (a nylon guitar's 719 Hz in bench/corpus: c 0.264 at the period, 0.238 at
// five periods, 0.234 at eight). The cumulative mean, still low at short lags where a low-
// passed noise repeats well, even favours the longer ones. So a shorter lag that is a dip of c
// and divides the chosen one into whole periods is the period when both d and c there are
// within kShorterSlack of the chosen lag's; the chosen lag is still refined, over its periods.
// Clean tones never meet it: a subharmonic's d is a small multiple of the noise, the period's
// d is the same noise. Measured on bench/corpus: 1.25 keeps the dry corpus at 100 % and takes
// the solo timbres under pink noise at 10 dB from 88.5 % to 96.9 % of notes.
constexpr float kShorterSlack = 1.25f;

// The ring check. A plucked note rings on under the next one; when the next is its octave
// (FluidR3's steel guitar G3 ringing, with the E2 before it, under G4), the mixture repeats
// after the old period, c dips clearly there and nothing in one window tells the two readings
// apart: a G3 whose second partial is strong looks the same. The attack does. Where a new note
// enters an octave up, the energy jumps but all of the new energy repeats after half the old
// period, so the partials that half period cancels (the old note's odd partials) keep the level
// of their decay. A new low note, or the old one plucked again, brings its odd partials with it.
// So, comparing a frame with the one two windows back (a window that ended before this one
// began, so that an attack lies between them for some frame), at the same lag all the way:
// - the earlier sound was decaying: its energy and odd level are no higher than a window before;
// - the energy rose kAttackRise times, at least kNewShare of it now repeats after half the lag,
//   and that part rose kEvenRise times;
// - the odd level stayed within kOddKeptLow … kOddKeptHigh of what it was.
// Then half the period is reported, and so on while the lag and its clear dip hold and the odd
// level does not rise past kRingHold times its level at the attack (the low note plucked again).
// Measured on every frame of the corpus in bench/corpus, where it is the one case: the steel
// guitar's G4 at 35 s enters with its energy 3.3 times higher, the part that repeats after
// half the lag 7.6 to 7.8 times, the odd level 1.06 to 1.07 times. Of all other frames, the
// nearest pass every test but the rise of that part: a choir note entering over its
// predecessor at the same lag (5.2 times); the rest fail more: bowed and sung swells raise their
// fundamental as well (odd level 1.12 to 1.24 times) or follow a level that was not decaying.
constexpr float kAttackRise = 2.0f;
constexpr float kNewShare = 0.5f;
constexpr float kEvenRise = 6.0f;
constexpr float kOddKeptLow = 0.7f;
constexpr float kOddKeptHigh = 1.1f;
constexpr float kRingHold = 1.5f;
// The hold. In a room the checks above see what a dry note never shows them: the reverberation
// keeps earlier partials alive, so that a plucked note whose odd partials fade first (FluidR3's
// shamisen) soon repeats after half or a quarter of its period about as well as after the period
// (d[2τ] is 0.05 to 0.5 of d[τ], and the octave check wants 0.05), and a note an octave over the
// ringing tail of the one before (its sitar) repeats as well after twice its period, the tail
// filling the partials that the halving check needs absent. Right after the attack, though, the
// period is clear. So a period heard clearly since the note's last attack is held:
// - an attack is an energy rise of kAttackRise within a window, and every frame of its rise ends
//   the hold, so that a bowed or sung attack (slow) is not held at the tail of the note before;
// - a period is heard clearly when c dips under the threshold there, half the lag does not dip
//   within kHalfDepth of it (which plain YIN's readings of the sitar's subharmonic do) and twice
//   the lag lies within the search and dips no deeper than kLongerDepth of it (a period half too
//   short does);
// - a later frame reporting a lag 2 to kHeldMultiple times shorter keeps the held period when c
//   is no deeper at the shorter lag, the partials it cancels are more than a lone partial at the
//   held fundamental (the octave check's kOddFloor and kSubShare: a new note an octave up over a
//   ringing lower one shows that lone partial) and the sound has not grown past kGrowthHeld times
//   its energy when the hold began (a bowed note an octave up swells in without an attack; the
//   cello's leaps did so);
// - a later frame reporting twice the held period keeps it when c at the held period is within
//   kHalfDepth of c at the chosen lag, or when what the held period leaves uncancelled has not
//   risen past kRingHold times its least since the hold began (a new note an octave down brings
//   its odd partials; a ringing tail only decays);
// - any other lag ends the hold.
// Measured on bench/corpus: the solo timbres in the medium room with the laptop band go from
// 96.0 % of notes right with 12 octave errors to 98.5 % with 5, at 10 dB of hum and fan from
// 96.6 % / 14 to 98.7 % / 5, and the dry corpus stays at 100 % with none.
constexpr std::size_t kHeldMultiple = 4;
constexpr float kLongerDepth = 0.5f;
constexpr float kGrowthHeld = 1.5f;

// Lags of one sound: within 1/32 (about a quarter tone) of each other.
constexpr std::size_t kLagTolerance = 32;

bool sameLag(std::size_t lag, std::size_t reference) {
  return (lag > reference ? lag - reference : reference - lag) * kLagTolerance <= reference;
}

// The deeper of the two lags nearest τ/2.
std::size_t halfLag(const float* c, std::size_t tau) {
  std::size_t half = tau / 2;
  if (tau % 2 != 0 && c[half + 1] < c[half]) ++half;
  return half;
}

// Mean squares of the partials of x[0..w) at the given frequencies (cycles per sample): Hann-
// windowed Goertzel filters, so that strong partials a few bins away leak almost nothing into
// them. For a partial a·cos(…) the result is a²/2. The filters share one pass over x, and their
// independent recurrences overlap, so three cost little more than one.
template <std::size_t N>
std::array<float, N> partialMeanSquares(const float* x, std::size_t w, const std::array<double, N>& cyclesPerSample) {
  std::array<double, N> coefficient{}, s1{}, s2{};
  for (std::size_t i = 0; i < N; ++i) coefficient[i] = 2.0 * std::cos(2.0 * std::numbers::pi * cyclesPerSample[i]);
  const double hannStep = 2.0 * std::numbers::pi / static_cast<double>(w);
  const double stepCos = std::cos(hannStep), stepSin = std::sin(hannStep);
  double hannCos = 1.0, hannSin = 0.0;  // cos and sin of 2πj/w, turned one step per sample
  for (std::size_t j = 0; j < w; ++j) {
    const double windowed = (0.5 - 0.5 * hannCos) * x[j];
    for (std::size_t i = 0; i < N; ++i) {
      const double s0 = windowed + coefficient[i] * s1[i] - s2[i];
      s2[i] = s1[i];
      s1[i] = s0;
    }
    const double nextCos = hannCos * stepCos - hannSin * stepSin;
    hannSin = hannSin * stepCos + hannCos * stepSin;
    hannCos = nextCos;
  }
  std::array<float, N> meanSquares{};
  for (std::size_t i = 0; i < N; ++i) {
    const double power = s1[i] * s1[i] + s2[i] * s2[i] - coefficient[i] * s1[i] * s2[i];  // |X(ω)|²
    // The Hann window's weights sum to w/2, so the amplitude is 4|X|/w.
    meanSquares[i] = static_cast<float>(8.0 * power / (static_cast<double>(w) * static_cast<double>(w)));
  }
  return meanSquares;
}

// Σ x[j]² in double, over eight independent sums so that the adds do not wait for each other.
double sumOfSquares(const float* x, std::size_t n) {
  double partial[8] = {};
  std::size_t j = 0;
  for (; j + 8 <= n; j += 8) {
    for (std::size_t k = 0; k < 8; ++k) partial[k] += static_cast<double>(x[j + k]) * x[j + k];
  }
  for (; j < n; ++j) partial[0] += static_cast<double>(x[j]) * x[j];
  return ((partial[0] + partial[1]) + (partial[2] + partial[3])) + ((partial[4] + partial[5]) + (partial[6] + partial[7]));
}

}  // namespace

bool kernelRuns(DifferenceKernel kernel) {
  __builtin_cpu_init();
  switch (kernel) {
    case DifferenceKernel::Avx512:
      return __builtin_cpu_supports("avx512f");
    case DifferenceKernel::Avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case DifferenceKernel::Portable:
      break;
  }
  return true;
}

void differenceFunction(DifferenceKernel kernel, const float* x, std::size_t w, std::size_t tauMax, float* d) {
  kernelFunction(kernel)(x, w, tauMax, d);
}

void differenceFunction(const float* x, std::size_t w, std::size_t tauMax, float* d) {
  static const KernelFunction kernel = chooseKernel();
  kernel(x, w, tauMax, d);
}

void differenceByFft(Autocorrelation& correlation, const float* x, std::size_t w, std::size_t tauMax, float* d) {
  const std::size_t terms = w - tauMax;
  correlation.compute(x, w, terms, tauMax, d);
  // The energies in double: each step adds one square and removes another, over up to 4096
  // steps, and d is their small difference near a period.
  const double first = sumOfSquares(x, terms);
  double lagged = first;
  for (std::size_t tau = 0; tau < tauMax; ++tau) {
    // Rounding may take a near-zero d below zero, which no sum of squares can be.
    d[tau] = std::max(static_cast<float>(first + lagged - 2.0 * static_cast<double>(d[tau])), 0.0f);
    lagged += static_cast<double>(x[tau + terms]) * x[tau + terms] - static_cast<double>(x[tau]) * x[tau];
  }
}

PitchRange clampPitchRange(float minHz, float maxHz) {
  PitchRange range;
  range.minHz = std::min(std::max(minHz, 30.0f), 4000.0f);
  range.maxHz = std::min(std::max(maxHz, range.minHz + 20.0f), 5000.0f);
  return range;
}

PitchDetector::PitchDetector(PitchRange range) : m_range(range) {}

void PitchDetector::reset() {
  m_historyCount = 0;
  m_levelCount = 0;
  m_ring = Levels{};
  m_held = 0;
}

PitchResult PitchDetector::unvoiced() {
  reset();
  return PitchResult{};
}

float PitchDetector::smooth(float f) {
  if (m_historyCount == kHistoryLimit) {
    std::copy(m_history.begin() + 1, m_history.end(), m_history.begin());
    --m_historyCount;
  }
  m_history[m_historyCount++] = f;
  return smallMedian(m_history, m_historyCount);
}

void PitchDetector::difference(std::size_t w, std::size_t tauMax) {
  if ((w - tauMax) * tauMax >= kFftBreakEvenLags * w) {
    differenceByFft(m_correlation, m_padded.data(), w, tauMax, m_difference.data());
  } else {
    differenceFunction(m_padded.data(), w, tauMax, m_difference.data());
  }
}

std::size_t PitchDetector::shortestPeriod(std::size_t w, std::size_t tau, std::size_t tauMin) const {
  const float* c = m_normalised.data();
  const float* d = m_difference.data();
  for (std::size_t lag = tauMin; lag < tau - tau / kLagTolerance; ++lag) {
    const bool dip = c[lag] < c[lag - 1] && c[lag] <= c[lag + 1];
    if (!dip || !(d[lag] <= kShorterSlack * d[tau] && c[lag] <= kShorterSlack * c[tau])) continue;
    const std::size_t periods = (tau + lag / 2) / lag;
    if (periods < 2 || !sameLag(periods * lag, tau)) continue;
    // An even count includes the octave below the shorter lag, which a tone with weak odd
    // partials (the octave check's case) also explains when noise hides how weak they are.
    return periods % 2 != 0 || oddPartialsAbsent(w, 2 * lag) ? lag : tau;
  }
  return tau;
}

bool PitchDetector::oddPartialsAbsent(std::size_t w, std::size_t tau) const {
  const double period = static_cast<double>(tau);
  const auto [first, second, third] = partialMeanSquares<3>(m_padded.data(), w, {1.0 / period, 2.0 / period, 3.0 / period});
  return first + third <= kOddAbsent * second;
}

std::size_t PitchDetector::octaveCheck(std::size_t w, std::size_t tau, std::size_t tauMax) const {
  const float* c = m_normalised.data();
  const float* d = m_difference.data();
  if (2 * tau + 2 >= tauMax || !(c[tau] >= kOddFloor)) return tau;
  std::size_t longer = 2 * tau - 1;
  for (std::size_t k = 2 * tau; k <= 2 * tau + 1; ++k) {
    if (c[k] < c[longer]) longer = k;
  }
  if (!(d[longer] <= kRepeatRatio * d[tau])) return tau;
  // d[τ] = 4·(terms)·(mean square of the odd partials of the longer period)
  const float oddMeanSquare = d[tau] / (4.0f * static_cast<float>(w - tauMax));
  const float sub = partialMeanSquares<1>(m_padded.data(), w, {1.0 / static_cast<double>(longer)})[0];
  return sub <= kSubShare * oddMeanSquare ? longer : tau;
}

std::size_t PitchDetector::halvingCheck(std::size_t w, std::size_t tau, std::size_t tauMin) const {
  const float* c = m_normalised.data();
  if (!(c[tau] >= kWeakDip) || tau / 2 < tauMin + 1) return tau;
  const std::size_t half = halfLag(c, tau);
  if (!(c[half] <= kHalfDepth * c[tau])) return tau;
  return oddPartialsAbsent(w, tau) ? half : tau;
}

PitchDetector::Levels PitchDetector::levelsAt(std::size_t w, std::size_t tau, std::size_t tauMax) const {
  const std::size_t terms = w - tauMax;
  const std::size_t half = halfLag(m_normalised.data(), tau);
  const float* x = m_padded.data();
  // The lagged span is the first one moved by τ/2: add the squares it gains, drop those it loses.
  const double first = sumOfSquares(x, terms);
  const double lagged = first + sumOfSquares(x + terms, half) - sumOfSquares(x, half);
  const double energy = (first + lagged) / (2.0 * static_cast<double>(terms));
  // d[τ/2] = 4·(terms)·(mean square of the partials τ/2 cancels)
  return Levels{tau, static_cast<float>(energy), m_difference[half] / (4.0f * static_cast<float>(terms))};
}

const PitchDetector::Levels& PitchDetector::framesBack(std::size_t n) const {
  return m_levels[(m_levelNext + kLevelFrames - n) % kLevelFrames];
}

bool PitchDetector::newNoteOverRing(const Levels& now, std::size_t w) const {
  const std::size_t window = w / kPitchHop;  // frames per window
  if (window == 0 || 3 * window > m_levelCount) return false;
  for (std::size_t n = 1; n <= 3 * window; ++n) {
    if (!sameLag(framesBack(n).lag, now.lag)) return false;
  }
  const Levels& before = framesBack(2 * window);
  const Levels& earlier = framesBack(3 * window);
  if (before.energy > earlier.energy || before.odd > earlier.odd) return false;
  const float even = now.energy - now.odd;
  const float evenBefore = std::max(before.energy - before.odd, 0.0f);
  return now.energy >= kAttackRise * before.energy && even >= kNewShare * now.energy &&
         even >= kEvenRise * evenBefore && now.odd >= kOddKeptLow * before.odd && now.odd <= kOddKeptHigh * before.odd;
}

bool PitchDetector::ringCheck(std::size_t w, std::size_t tau, std::size_t tauMin, std::size_t tauMax) {
  const float* c = m_normalised.data();
  const Levels now = levelsAt(w, tau, tauMax);
  const bool clearDip = c[tau] < m_threshold && tau / 2 >= tauMin + 1;
  const bool ringing = clearDip && m_ring.lag != 0 && sameLag(tau, m_ring.lag) && now.odd <= kRingHold * m_ring.odd;
  if (!ringing) m_ring = clearDip && newNoteOverRing(now, w) ? now : Levels{};
  m_levels[m_levelNext] = now;
  m_levelNext = (m_levelNext + 1) % kLevelFrames;
  m_levelCount = std::min(m_levelCount + 1, kLevelFrames);
  return m_ring.lag != 0;
}

std::size_t PitchDetector::dipNear(std::size_t lag, std::size_t tauMax) const {
  const float* c = m_normalised.data();
  const std::size_t reach = lag / kLagTolerance;
  if (lag + reach + 1 >= tauMax) return 0;
  std::size_t dip = lag - reach;
  for (std::size_t k = dip + 1; k <= lag + reach; ++k) {
    if (c[k] < c[dip]) dip = k;
  }
  return dip;
}

float PitchDetector::uncancelled(std::size_t w, std::size_t lag, std::size_t tauMax) const {
  return m_difference[lag] / (4.0f * static_cast<float>(w - tauMax));
}

std::size_t PitchDetector::heldPeriod(std::size_t w, std::size_t tau, std::size_t period, std::size_t tauMax) const {
  const float* c = m_normalised.data();
  const std::size_t held = dipNear(m_held, tauMax);
  if (held == 0) return 0;
  if (sameLag(period, 2 * m_held)) {
    const bool deep = c[held] <= kHalfDepth * c[tau];
    return deep || uncancelled(w, held, tauMax) <= kRingHold * m_heldUncancelled ? held : 0;
  }
  for (std::size_t n = 2; n <= kHeldMultiple; ++n) {
    if (!sameLag(n * period, m_held)) continue;
    const bool fading = framesBack(1).energy <= kGrowthHeld * m_heldEnergy;
    if (!(fading && c[held] <= c[period] && c[period] >= kOddFloor)) return 0;
    const float sub = partialMeanSquares<1>(m_padded.data(), w, {1.0 / static_cast<double>(held)})[0];
    return sub <= kSubShare * uncancelled(w, period, tauMax) ? held : 0;
  }
  return 0;
}

bool PitchDetector::clearlyHeard(std::size_t tau, std::size_t period, std::size_t tauMax) const {
  const float* c = m_normalised.data();
  const std::size_t longer = dipNear(2 * period, tauMax);
  const bool halfWorse = !(c[halfLag(c, period)] <= kHalfDepth * c[tau]);
  return c[tau] < m_threshold && halfWorse && longer != 0 && c[longer] >= kLongerDepth * c[tau];
}

std::size_t PitchDetector::holdCheck(std::size_t w, std::size_t tau, std::size_t period, std::size_t tauMax) {
  // The newest levels are this frame's (ringCheck keeps them); a window back lies the sound before.
  const std::size_t window = w / kPitchHop;
  if (m_levelCount <= window || framesBack(1).energy >= kAttackRise * framesBack(1 + window).energy) m_held = 0;
  std::size_t kept = 0;
  if (m_held != 0 && !sameLag(period, m_held)) {
    kept = heldPeriod(w, tau, period, tauMax);
    m_held = kept;
  }
  if (m_held == 0 && clearlyHeard(tau, period, tauMax)) {
    m_held = period;
    m_heldUncancelled = std::numeric_limits<float>::infinity();
    m_heldEnergy = framesBack(1).energy;
  }
  if (m_held != 0) {
    if (kept == 0) m_held = period;
    if (const std::size_t dip = dipNear(m_held, tauMax); dip != 0) {
      m_heldUncancelled = std::min(m_heldUncancelled, uncancelled(w, dip, tauMax));
    }
  }
  return kept;
}

PitchResult PitchDetector::detect(std::span<const float> window, float rms, float sampleRate) {
  if (!std::isfinite(rms) || rms < 0.004f) return unvoiced();  // overflowing samples give no level

  const std::size_t w = window.size();
  const std::size_t tauMax = std::min(toLag(std::ceil(sampleRate / m_range.minHz)), w / 2);
  const std::size_t tauMin = std::max(toLag(std::floor(sampleRate / m_range.maxHz)), std::size_t{2});
  if (tauMax <= tauMin + 2) return unvoiced();

  m_padded.resize(w + kDifferencePadding);
  std::copy(window.begin(), window.end(), m_padded.begin());
  std::fill(m_padded.begin() + static_cast<std::ptrdiff_t>(w), m_padded.end(), 0.0f);
  m_difference.resize(tauMax);
  difference(w, tauMax);
  m_difference[0] = 0.0f;

  m_normalised.resize(tauMax);
  const float* d = m_difference.data();
  float* c = m_normalised.data();
  c[0] = 1.0f;
  float sum = 0.0f;
  for (std::size_t tau = 1; tau < tauMax; ++tau) {
    sum += d[tau];
    c[tau] = sum > 0.0f ? static_cast<float>(tau) * d[tau] / sum : 1.0f;
  }

  std::size_t tau = tauMin;
  while (tau <= tauMax - 2 && !(c[tau] < m_threshold)) ++tau;
  if (tau <= tauMax - 2) {
    while (tau + 1 < tauMax && c[tau + 1] < c[tau]) ++tau;
  } else {
    tau = tauMin;
    for (std::size_t k = tauMin + 1; k <= tauMax - 2; ++k) {
      if (c[k] < c[tau]) tau = k;
    }
  }

  // The lag refined below may hold several periods; the period is the refined lag over them.
  std::size_t periods = 1;
  const std::size_t shortest = shortestPeriod(w, tau, tauMin);
  if (shortest != tau) {
    // In noise every multiple of the period dips about as deep, and the longest of them that was
    // chosen gives the period with the least error: it stays the lag that is refined.
    periods = (tau + shortest / 2) / shortest;
    ringCheck(w, shortest, tauMin, tauMax);
  } else {
    const std::size_t checked = octaveCheck(w, tau, tauMax);
    tau = checked != tau ? checked : halvingCheck(w, tau, tauMin);
    // Under a ring the mixture repeats exactly after τ, two periods of the new note: its dip
    // gives the finer period, while the dip at τ/2 is shallow and skewed by the ring.
    if (ringCheck(w, tau, tauMin, tauMax)) periods = 2;
  }
  if (const std::size_t held = holdCheck(w, tau, (tau + periods / 2) / periods, tauMax); held != 0) {
    tau = held;
    periods = 1;
  }

  float refined = static_cast<float>(tau);
  if (tau + 1 < tauMax) {
    const float den = 2.0f * (2.0f * c[tau] - c[tau - 1] - c[tau + 1]);
    if (std::fabs(den) >= 1.1920929e-7f) refined = static_cast<float>(tau) + (c[tau + 1] - c[tau - 1]) / den;
  }

  const float f = sampleRate * static_cast<float>(periods) / refined;
  if (f < m_range.minHz || f > m_range.maxHz) return unvoiced();

  const float conf = std::min(std::max(1.0f - c[tau], 0.0f), 1.0f);
  return PitchResult{true, smooth(f), conf};
}

}  // namespace ludara::audio
