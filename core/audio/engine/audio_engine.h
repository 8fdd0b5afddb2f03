#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/audio/engine/messages.h"
#include "core/audio/devices/audio_host.h"
#include "core/audio/analysis/capture.h"
#include "core/audio/engine/command_queue.h"
#include "core/audio/synthesis/output.h"
#include "core/bridge/event_sink.h"

namespace ludara::audio {

// All audio state, owned by one thread. run() is the audio thread's loop; tests and tools call
// handle() and work() themselves to drive it step by step with a virtual host and a clock of
// their own.
class AudioEngine : private AnalysisSink {
 public:
  AudioEngine(std::shared_ptr<AudioHost> host, std::shared_ptr<EventSink> events,
              Clock clock = std::chrono::steady_clock::now);
  ~AudioEngine() override;

  // Polls the queue until every sender has gone, sleeping 2 ms whenever there is nothing to do.
  void run(CommandQueue& queue);

  void handle(const AudioCommand& command);
  // One round of audio work: analysis, metronome ticks, the latency deadline.
  void work();

  bool listening() const { return m_capture != nullptr; }
  bool outputOpen() const { return m_output != nullptr; }
  // Seconds on the engine clock.
  double now() const;

 private:
  struct LatencyProbe {
    // When the probe's first frame left the output, on the same clock as the ticks: absent
    // until the output has rendered it.
    std::optional<double> t0;
    double deadline = 0;
    float threshold = 0;
  };

  void on(const StartListening& m);
  void on(const StopListening& m);
  void on(const StartMetronome& m);
  void on(const StopMetronome& m);
  void on(const PlayTone& m);
  void on(const PlayMelody& m);
  void on(const StopMelody& m);
  void on(const SetReferencePitch& m);
  void on(const SetInstrument& m);
  void on(const SetLatency& m);
  void on(const MeasureLatency& m);

  // Opens the output stream if it is not open; the failure message otherwise.
  std::optional<std::string> ensureOutput();
  // Closes each stream whose device layer has given it up and prints its error once.
  void closeFailedStreams();
  template <typename State>
  void closeIfFailed(std::unique_ptr<State>& state, bool input);
  void reportLoss();
  float toneFrequency(std::int32_t qIndex) const;
  // Emits a tick for every beat the output has rendered.
  void forwardSounds();
  // Keeps the largest slip of either stream's clock for the next tick.
  void noteSlips();
  void checkLatencyDeadline();

  void pitchFrame(double t, double positionTime, const PitchResult& result, float rms) override;
  void onset(const Onset& onset) override;

  void sendStatus(bool listening, bool metronome, float sampleRate, const std::optional<std::string>& device,
                  const std::optional<std::string>& message);
  void sendLatency(double millis, bool ok);
  void emit(std::string_view name, std::string payload);

  std::shared_ptr<AudioHost> m_host;
  std::shared_ptr<EventSink> m_events;
  Clock m_clock;
  SteadyTime m_origin;
  float m_referencePitch = 440.0f;
  InstrumentSettings m_instrument;
  double m_latency = 0;
  std::optional<LatencyProbe> m_probe;
  // Engine time at which a failed stream was closed and the loss not yet reported.
  std::optional<double> m_lossSince;
  // Largest slip (seconds) of either stream's clock since the last tick.
  double m_slip = 0;
  std::unique_ptr<OutputState> m_output;
  std::unique_ptr<CaptureState> m_capture;
};

}  // namespace ludara::audio
