#include "core/audio/analysis/echo_guard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ludara::audio {
namespace {

// The way back can be shorter than the calibration says (it is measured to the centre of the
// first loud window), and the notches need a few milliseconds to settle before the echo arrives.
constexpr double kLead = 0.02;
// After the calibrated latency: the rest of the analysis window the latency was measured to
// the centre of, and a room's reverberation of the sound.
constexpr double kHalfWindow = 0.045;
constexpr double kRoomTail = 0.15;
// A reverberant room keeps the sound longer: the notches stay until what they take has fallen
// 40 dB below the echo at its loudest, or for this long at most.
constexpr double kDied = 1e-4;
constexpr double kLongestTail = 0.6;
// The notches fade in and out over this time, so switching them makes no attack of its own.
constexpr double kRamp = 0.01;
// Each notch takes this band around its partial, two notches deep: a 28 ms click spreads its
// partials over about ±40 Hz.
constexpr double kNotchBandHz = 160.0;
// The level before an echo: the filtered signal's last 1024 samples, one onset window.
constexpr std::uint64_t kBeforeSamples = 1024;
// Inside an echo a window is heard when its filtered level rose this many times over the level
// before the echo and is at least this share of what the notches removed from it.
constexpr double kRise = 2.0;
constexpr double kShare = 0.1;
// After the sound has passed, the notches ring out for a while: what they leave is then as large as
// what they take, but small beside the echo at its loudest. A window is heard only above this share
// of it.
constexpr double kTrace = 0.01;
// The echo's loudness is measured over the last onset window, every quarter of it.
constexpr std::uint64_t kLoudnessStep = 256;

}  // namespace

double EchoGuard::Notch::run(double x) {
  const double y = b0 * x + z1;
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  return y;
}

EchoGuard::EchoGuard(float sampleRate, std::size_t history)
    : m_sampleRate(sampleRate), m_outSums(history + 1, 0.0), m_removedSums(history + 1, 0.0) {}

void EchoGuard::expect(double start, double seconds, float hz, double latency) {
  for (Echo& echo : m_echoes) {
    if (echo.state != Echo::State::Free) continue;
    echo.state = Echo::State::Waiting;
    echo.from = start - kLead;
    echo.to = start + std::max(latency, 0.0) + kHalfWindow + seconds + kRoomTail;
    echo.until = 0;
    echo.hz = hz;
    return;
  }
}

void EchoGuard::begin(Echo& echo) {
  echo.state = Echo::State::Sounding;
  echo.notchCount = 0;
  const double nyquist = 0.5 * static_cast<double>(m_sampleRate);
  for (std::size_t k = 1; k <= kPartials; ++k) {
    const double f = static_cast<double>(echo.hz) * static_cast<double>(k);
    if (f >= 0.9 * nyquist) break;
    const double w0 = 2.0 * std::numbers::pi * f / m_sampleRate;
    const double alpha = std::sin(w0) / (2.0 * f / kNotchBandHz);
    const double a0 = 1.0 + alpha;
    Notch notch;
    notch.b0 = 1.0 / a0;
    notch.b1 = -2.0 * std::cos(w0) / a0;
    notch.b2 = 1.0 / a0;
    notch.a1 = notch.b1;
    notch.a2 = (1.0 - alpha) / a0;
    for (std::size_t s = 0; s < kStages; ++s) echo.notches[echo.notchCount++] = notch;
  }
  Gate& gate = m_gates[m_gateCount % kGates];
  echo.gate = m_gateCount++;
  const std::uint64_t from = m_position - std::min(m_position, kBeforeSamples);
  gate = Gate{m_position, UINT64_MAX, meanSquare(m_outSums, from, m_position), 0.0};
}

double EchoGuard::pass(Echo& echo, double x, double t) {
  double y = x;
  for (std::size_t i = 0; i < echo.notchCount; ++i) y = echo.notches[i].run(y);
  const double fadeOut = echo.until > 0 ? std::clamp((echo.until - t) / kRamp, 0.0, 1.0) : 1.0;
  const double weight = std::clamp((t - echo.from) / kRamp, 0.0, 1.0) * fadeOut;
  return x + weight * (y - x);
}

float EchoGuard::filter(float sample, double t) {
  double out = sample;
  for (Echo& echo : m_echoes) {
    if (echo.state == Echo::State::Waiting && t >= echo.from) begin(echo);
    if (echo.state != Echo::State::Sounding) continue;
    if (echo.until == 0 && t >= echo.to && (t >= echo.to + kLongestTail || died(echo))) echo.until = t + kRamp;
    if (echo.until > 0 && t >= echo.until) {
      echo.state = Echo::State::Free;
      if (m_gateCount - echo.gate <= kGates) m_gates[echo.gate % kGates].last = m_position;
      continue;
    }
    out = pass(echo, out, t);
  }
  const double removed = static_cast<double>(sample) - out;
  const std::size_t size = m_outSums.size();
  const std::size_t at = m_position % size;
  const std::size_t next = (m_position + 1) % size;
  m_outSums[next] = m_outSums[at] + out * out;
  m_removedSums[next] = m_removedSums[at] + removed * removed;
  ++m_position;
  if (m_position % kLoudnessStep == 0) noteLoudest();
  return static_cast<float>(out);
}

bool EchoGuard::died(const Echo& echo) const {
  if (m_gateCount - echo.gate > kGates) return true;
  return m_recentRemoved <= kDied * m_gates[echo.gate % kGates].loudest;
}

void EchoGuard::noteLoudest() {
  const double removed = meanSquare(m_removedSums, m_position - std::min(m_position, kBeforeSamples), m_position);
  m_recentRemoved = removed;
  const std::size_t kept = std::min(m_gateCount, kGates);
  for (std::size_t i = 0; i < kept; ++i) {
    Gate& gate = m_gates[i];
    if (gate.last == UINT64_MAX) gate.loudest = std::max(gate.loudest, removed);
  }
}

double EchoGuard::meanSquare(const std::vector<double>& sums, std::uint64_t first, std::uint64_t end) const {
  const std::uint64_t oldest = m_position - std::min<std::uint64_t>(m_position, sums.size() - 1);
  first = std::max(first, oldest);
  end = std::min(end, m_position);
  if (end <= first) return 0.0;
  const double total = sums[end % sums.size()] - sums[first % sums.size()];
  return std::max(total, 0.0) / static_cast<double>(end - first);
}

bool EchoGuard::hears(std::uint64_t first, std::size_t count) const {
  const std::uint64_t end = first + count;
  const Gate* earliest = nullptr;
  const std::size_t kept = std::min(m_gateCount, kGates);
  for (std::size_t i = 0; i < kept; ++i) {
    const Gate& gate = m_gates[i];
    if (gate.first < end && first < gate.last && (!earliest || gate.first < earliest->first)) earliest = &gate;
  }
  if (!earliest) return true;
  const double out = meanSquare(m_outSums, first, end);
  double loudest = 0;
  for (std::size_t i = 0; i < kept; ++i) {
    const Gate& gate = m_gates[i];
    if (gate.first < end && first < gate.last) loudest = std::max(loudest, gate.loudest);
  }
  return out > kRise * earliest->before && out > kShare * meanSquare(m_removedSums, first, end) &&
         out > kTrace * loudest;
}

}  // namespace ludara::audio
