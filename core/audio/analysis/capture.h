#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/audio/devices/audio_host.h"
#include "core/audio/analysis/stream_clock.h"
#include "core/audio/analysis/onset_detector.h"
#include "core/audio/analysis/pitch_detector.h"
#include "core/audio/analysis/sample_buffer.h"
#include "core/audio/rings/spsc_ring.h"

namespace ludara::audio {

struct InstrumentSettings {
  float minHz = 55.0f;
  float maxHz = 1200.0f;
  float onsetFloor = 40.0f;
  float onsetSensitivity = 1.6f;
};

// The input callback: first channel only, converted to −1…1, pushed into the capture ring, then
// the block's stamp. Samples the full ring drops are not counted, so that the stamps number the
// samples the analysis will see.
class CaptureInput : public InputHandler {
 public:
  CaptureInput(SampleFormat format, unsigned channels, SpscRing<float>& ring, SpscRing<BlockStamp>& stamps)
      : m_format(format), m_channels(channels), m_ring(ring), m_stamps(stamps) {}
  void onInput(const void* interleaved, std::size_t frames, SteadyTime stamp) override;

 private:
  void push(float sample) { m_accepted += m_ring.push(sample) ? 1 : 0; }

  SampleFormat m_format;
  unsigned m_channels;
  SpscRing<float>& m_ring;
  SpscRing<BlockStamp>& m_stamps;
  std::uint64_t m_accepted = 0;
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
               const InstrumentSettings& settings, SteadyTime engineOrigin);
  ~CaptureState();

  InputHandler& input() { return m_input; }
  // Takes the started stream; frame times count from when it started until its first callback.
  void attach(std::unique_ptr<Stream> stream, SteadyTime listeningStart, SteadyTime engineOrigin);

  // Moves captured samples into the analysis buffers and reports every complete frame.
  void analyse(double latencySeconds, AnalysisSink& sink);
  void applyInstrument(const InstrumentSettings& settings);
  // Root mean square of the samples waiting in the pitch buffer; nullopt when it is empty.
  std::optional<float> waitingRms() const;

  // The largest slip of the stream's clock since the last call, in seconds.
  double takeSlip() { return m_timing.clock().takeSlip(); }

  const std::string& deviceName() const { return m_deviceName; }
  float sampleRate() const { return m_sampleRate; }
  const StreamFault& fault() const { return m_stream->fault(); }

 private:
  std::size_t chooseWindow() const;
  // Engine seconds at which sample `position` was captured.
  double sampleTime(std::uint64_t position) const;

  std::string m_deviceName;
  float m_sampleRate;
  SpscRing<float> m_ring;
  StreamTiming m_timing;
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
