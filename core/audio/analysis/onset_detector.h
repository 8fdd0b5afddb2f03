#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <span>

#include "core/audio/analysis/fft.h"

namespace ludara::audio {

struct Onset {
  double t = 0;
  float strength = 0;
};

// Spectral flux on a log-compressed magnitude spectrum with an adaptive median threshold, a
// five-frame peak test and a 60 ms refractory time. Works on 1024-sample windows.
class OnsetDetector {
 public:
  static constexpr std::size_t kWindow = 1024;

  OnsetDetector(float floor, float sensitivity);

  // One window with the time of its centre; an onset is reported two frames after its peak,
  // with the peak frame's time.
  std::optional<Onset> process(std::span<const float> window, double t);
  // The peak picking alone, for a frame whose flux is already known.
  std::optional<Onset> pushFlux(double t, float flux);

 private:
  static constexpr std::size_t kBins = kWindow / 2 + 1;
  static constexpr std::size_t kHistoryLimit = 16;
  static constexpr std::size_t kRecent = 5;

  float spectralFlux(std::span<const float> window);
  void remember(double t, float flux);

  float m_floor;
  float m_sensitivity;
  std::optional<double> m_lastOnset;
  Fft m_fft{kWindow};
  std::array<float, kWindow> m_hann{};
  std::array<float, kWindow> m_re{};
  std::array<float, kWindow> m_im{};
  std::array<float, kBins> m_previous{};
  bool m_hasPrevious = false;
  std::array<float, kHistoryLimit> m_fluxHistory{};  // oldest first
  std::size_t m_fluxCount = 0;
  std::array<double, kRecent> m_recentTime{};  // oldest first
  std::array<float, kRecent> m_recentFlux{};
  std::size_t m_recentCount = 0;
};

}  // namespace ludara::audio
