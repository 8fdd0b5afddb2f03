#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/audio/devices/audio_host.h"
#include "core/audio/analysis/onset_detector.h"
#include "core/audio/analysis/pitch_detector.h"
#include "core/audio/analysis/sample_buffer.h"
#include "core/audio/rings/spsc_ring.h"

namespace ludara::audio {

using SteadyTime = std::chrono::steady_clock::time_point;
using Clock = std::function<SteadyTime()>;

struct InstrumentSettings {
  float minHz = 55.0f;
  float maxHz = 1200.0f;
  float onsetFloor = 40.0f;
  float onsetSensitivity = 1.6f;
};

// The input callback: first channel only, converted to −1…1, pushed into the capture ring.
class CaptureInput : public InputHandler {
 public:
  CaptureInput(SampleFormat format, unsigned channels, SpscRing<float>& ring)
      : m_format(format), m_channels(channels), m_ring(ring) {}
  void onInput(const void* interleaved, std::size_t frames) override;

 private:
  SampleFormat m_format;
  unsigned m_channels;
  SpscRing<float>& m_ring;
};

// Receives the analysis results in the order they are made.
class AnalysisSink {
 public:
  virtual ~AnalysisSink() = default;
  // `positionTime` is `t` before the latency compensation was subtracted.
  virtual void pitchFrame(double t, double positionTime, const PitchResult& result, float rms) = 0;
  virtual void onset(const Onset& onset) = 0;
};

// Everything that exists while listening. Dropping it stops the input stream first.
class CaptureState {
 public:
  static constexpr std::size_t kHop = kPitchHop;
  static constexpr std::size_t kBaseWindow = 2048;
  static constexpr std::size_t kLowWindow = 4096;

  CaptureState(std::string deviceName, float sampleRate, const StreamConfig& config,
               const InstrumentSettings& settings);
  ~CaptureState();

  InputHandler& input() { return m_input; }
  // Takes the started stream; the offset of frame times is fixed by when it started.
  void attach(std::unique_ptr<Stream> stream, SteadyTime listeningStart, SteadyTime engineOrigin);

  // Moves captured samples into the analysis buffers and reports every complete frame.
  void analyse(double latencySeconds, AnalysisSink& sink);
  void applyInstrument(const InstrumentSettings& settings);
  // Root mean square of the samples waiting in the pitch buffer; nullopt when it is empty.
  std::optional<float> waitingRms() const;

  const std::string& deviceName() const { return m_deviceName; }
  float sampleRate() const { return m_sampleRate; }
  const StreamFault& fault() const { return m_stream->fault(); }

 private:
  std::size_t chooseWindow() const;

  std::string m_deviceName;
  float m_sampleRate;
  SpscRing<float> m_ring;
  CaptureInput m_input;
  double m_offset = 0;
  SampleBuffer m_pitchBuffer;
  SampleBuffer m_onsetBuffer;
  std::uint64_t m_pitchPosition = 0;
  std::uint64_t m_onsetPosition = 0;
  bool m_previousVoiced = false;
  float m_previousF0 = 0;
  PitchDetector m_pitch;
  std::optional<OnsetDetector> m_onset;
  std::unique_ptr<Stream> m_stream;  // last: destroyed first, before the ring it writes into
};

// Opening the microphone: the chosen device, or the Arabic failure message.
struct CaptureOpening {
  std::unique_ptr<CaptureState> state;
  std::string failure;
};
CaptureOpening openCapture(AudioHost& host, const std::optional<std::string>& device,
                           const InstrumentSettings& settings, SteadyTime engineOrigin,
                           const Clock& clock);

// A format the engine accepts: 16-bit signed or unsigned, or 32-bit float.
bool acceptedFormat(const StreamConfig& config);

}  // namespace ludara::audio
