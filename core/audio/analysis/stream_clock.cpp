#include "core/audio/analysis/stream_clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ludara::audio {
namespace {

// Loop bandwidths (Hz): wide for the first seconds, to learn a device that runs well off its
// nominal rate, then narrow, so that callback jitter of several milliseconds averages out.
constexpr double kAcquireBandwidth = 1.0;
constexpr double kTrackBandwidth = 0.1;
constexpr double kAcquireSeconds = 2.0;
// An offset jump is a stall when it exceeds this many blocks, and at least kMinSnapSeconds.
constexpr double kSnapBlocks = 4.0;
constexpr double kMinSnapSeconds = 0.03;
// Observations lying early beyond the snap distance needed before the line moves back.
constexpr int kEarlyConfirmations = 3;
// No device runs this far off its nominal rate; beyond it the fit has gone astray.
constexpr double kMaxRateError = 0.1;

}  // namespace

StreamClock::StreamClock(double sampleRate, int lateConfirmations)
    : m_nominal(1.0 / sampleRate), m_lateConfirmations(std::max(lateConfirmations, 1)), m_period(m_nominal) {}

void StreamClock::observe(std::uint64_t frame, double seconds) {
  const auto n = static_cast<double>(frame);
  if (!m_started) {
    m_started = true;
    m_startTime = seconds;
    m_anchorFrame = n;
    m_anchorTime = seconds;
    return;
  }
  const double frames = n - m_anchorFrame;
  if (frames <= 0) return;  // nothing new; a repeated count says nothing about the rate
  m_blockSeconds = frames * m_period;
  const double error = seconds - timeOf(n);
  const double snapDistance = std::max(kSnapBlocks * m_blockSeconds, kMinSnapSeconds);
  if (std::abs(error) <= snapDistance) {
    m_outliers = 0;
    follow(error, frames);
    return;
  }
  const int side = error > 0 ? 1 : -1;
  m_outliers = (m_outliers * side > 0) ? m_outliers + side : side;
  const int needed = side > 0 ? m_lateConfirmations : kEarlyConfirmations;
  if (m_outliers * side >= needed) {
    snap(n, seconds, error);
  } else {
    // Unconfirmed: the line stays, but moves with the frames so that the next error is measured
    // from here.
    m_anchorTime = timeOf(n);
    m_anchorFrame = n;
  }
}

void StreamClock::follow(double error, double frames) {
  const double elapsed = m_anchorTime - m_startTime;
  const double bandwidth = elapsed < kAcquireSeconds ? kAcquireBandwidth : kTrackBandwidth;
  // Second-order loop, gains for this update's interval (a long gap must not overshoot).
  const double omega = std::min(2.0 * std::numbers::pi * bandwidth * frames * m_period, 0.5);
  const double b = std::numbers::sqrt2 * omega;
  const double c = omega * omega;
  m_anchorTime = timeOf(m_anchorFrame + frames) + b * error;
  m_anchorFrame += frames;
  m_period = std::clamp(m_period + c * error / frames, m_nominal * (1.0 - kMaxRateError),
                        m_nominal * (1.0 + kMaxRateError));
}

void StreamClock::snap(double frame, double seconds, double error) {
  m_outliers = 0;
  m_anchorFrame = frame;
  m_anchorTime = seconds;
  m_slip = std::max(m_slip, std::abs(error));
}

void StreamTiming::update() {
  m_stamps.drain([this](const BlockStamp& stamp) {
    m_clock.observe(stamp.frame, std::chrono::duration<double>(stamp.at - m_origin).count());
  });
}

double StreamClock::takeSlip() {
  const double slip = m_slip;
  m_slip = 0;
  return slip;
}

}  // namespace ludara::audio
