/*
 * Turns successive sample windows into onsets by measuring how much the log spectrum rises from
 * one window to the next. Each rise enters two short histories: a longer one that sets an adaptive
 * threshold and a five-frame one whose middle entry is tested as a peak. Both public entry points
 * share these histories, so frames must arrive in time order.
 */
#include "core/audio/analysis/onset_detector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/audio/analysis/small_median.h"

namespace ludara::audio {

OnsetDetector::OnsetDetector(float floor, float sensitivity) : m_floor(floor), m_sensitivity(sensitivity) {
  for (std::size_t i = 0; i < kWindow; ++i) {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(kWindow);
    m_hann[i] = static_cast<float>(0.5 - 0.5 * std::cos(phase));
  }
}

// The window needs at least kWindow samples; the first call has no predecessor and returns 0.
float OnsetDetector::spectralFlux(std::span<const float> window) {
  for (std::size_t i = 0; i < kWindow; ++i) {
    m_re[i] = window[i] * m_hann[i];
    m_im[i] = 0.0f;
  }
  m_fft.transform(m_re.data(), m_im.data());
  // Separate passes so that the magnitudes and the flux sum vectorise around the logarithms.
  for (std::size_t k = 0; k < kBins; ++k) m_re[k] = std::sqrt(m_re[k] * m_re[k] + m_im[k] * m_im[k]);
  // m_im is free for reuse here, since the magnitudes already hold its contribution.
  for (std::size_t k = 0; k < kBins; ++k) m_im[k] = std::log(1.0f + 100.0f * m_re[k]);
  float flux = 0.0f;
  if (m_hasPrevious) {
    for (std::size_t k = 0; k < kBins; ++k) flux += std::max(0.0f, m_im[k] - m_previous[k]);
  }
  std::copy(m_im.begin(), m_im.begin() + kBins, m_previous.begin());
  m_hasPrevious = true;
  return flux;
}

void OnsetDetector::remember(double t, float flux) {
  if (m_fluxCount == kHistoryLimit) {
    std::copy(m_fluxHistory.begin() + 1, m_fluxHistory.end(), m_fluxHistory.begin());
    --m_fluxCount;
  }
  m_fluxHistory[m_fluxCount++] = flux;
  if (m_recentCount == kRecent) {
    std::copy(m_recentTime.begin() + 1, m_recentTime.end(), m_recentTime.begin());
    std::copy(m_recentFlux.begin() + 1, m_recentFlux.end(), m_recentFlux.begin());
    --m_recentCount;
  }
  m_recentTime[m_recentCount] = t;
  m_recentFlux[m_recentCount] = flux;
  ++m_recentCount;
}

std::optional<Onset> OnsetDetector::process(std::span<const float> window, double t) {
  return pushFlux(t, spectralFlux(window));
}

std::optional<Onset> OnsetDetector::pushFlux(double t, float flux) {
  remember(t, flux);
  // Eight remembered fluxes are needed before the median counts.
  if (m_recentCount < kRecent || m_fluxCount < kHistoryLimit / 2) return std::nullopt;

  const float mid = m_recentFlux[2];
  for (std::size_t i = 0; i < kRecent; ++i) {
    // Equal neighbours pass, so a plateau can peak twice; the refractory test drops the repeat.
    if (i != 2 && m_recentFlux[i] > mid) return std::nullopt;
  }
  const float median = smallMedian(m_fluxHistory, m_fluxCount);
  // With median 2, sensitivity 1.5 and floor 4, the flux must exceed 4, not 3.
  if (mid <= std::max(m_sensitivity * median, m_floor)) return std::nullopt;
  const double midTime = m_recentTime[2];
  if (m_lastOnset && midTime - *m_lastOnset < 0.06) return std::nullopt;
  m_lastOnset = midTime;
  return Onset{midTime, mid - median};
}

}  // namespace ludara::audio
