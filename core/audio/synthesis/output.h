#pragma once
#include <memory>
#include <string>

#include "core/audio/devices/audio_host.h"
#include "core/audio/analysis/capture.h"
#include "core/audio/analysis/stream_clock.h"
#include "core/audio/synthesis/renderer.h"
#include "core/audio/rings/spsc_ring.h"

namespace ludara::audio {

// The open output stream and the audio thread's ends of its rings.
class OutputState {
 public:
  OutputState(float sampleRate, const StreamConfig& config, SteadyTime engineOrigin);
  ~OutputState();

  float sampleRate() const { return m_sampleRate; }
  // Dropped without notice when the ring is full.
  void push(const OutputCommand& command) { m_commands.push(command); }
  // Every waiting sound record in order, each with the engine time its first frame leaves the
  // device. Folds the waiting block stamps into the stream's clock first.
  template <typename Sink>
  void drainSounds(Sink&& sink) {
    m_timing.update();
    m_sounds.drain([&](const SoundRecord& sound) {
      m_timing.update();  // the block of this sound may have begun since
      sink(sound, frameTime(sound.frame));
    });
  }
  // Engine seconds at which frame `frame` leaves the device.
  double frameTime(std::uint64_t frame) const;
  // The largest slip of the stream's clock since the last call, in seconds.
  double takeSlip() { return m_timing.clock().takeSlip(); }
  Renderer& renderer() { return m_renderer; }
  const StreamFault& fault() const { return m_stream->fault(); }

  void attach(std::unique_ptr<Stream> stream, SteadyTime outputStart, SteadyTime engineOrigin);

 private:
  float m_sampleRate;
  SpscRing<OutputCommand> m_commands;
  SpscRing<SoundRecord> m_sounds;
  StreamTiming m_timing;
  Renderer m_renderer;
  // Engine seconds of the stream's start: frame times count from it until the first callback.
  double m_offset = 0;
  double m_latency = 0;
  std::unique_ptr<Stream> m_stream;  // last: destroyed first, before what its callback uses
};

struct OutputOpening {
  std::unique_ptr<OutputState> state;
  std::string failure;
};
OutputOpening openOutput(AudioHost& host, SteadyTime engineOrigin, const Clock& clock);

}  // namespace ludara::audio
