#pragma once
#include <memory>
#include <string>

#include "core/audio/devices/audio_host.h"
#include "core/audio/analysis/capture.h"
#include "core/audio/synthesis/renderer.h"
#include "core/audio/rings/spsc_ring.h"

namespace ludara::audio {

// The open output stream and the audio thread's ends of its two rings.
class OutputState {
 public:
  OutputState(float sampleRate, const StreamConfig& config);
  ~OutputState();

  float sampleRate() const { return m_sampleRate; }
  // Dropped without notice when the ring is full.
  void push(const OutputCommand& command) { m_commands.push(command); }
  SpscRing<TickRecord>& ticks() { return m_ticks; }
  Renderer& renderer() { return m_renderer; }
  // Seconds from the engine clock's origin to the stream's start, at least 0.
  double offset() const { return m_offset; }
  const StreamFault& fault() const { return m_stream->fault(); }

  void attach(std::unique_ptr<Stream> stream, SteadyTime outputStart, SteadyTime engineOrigin);

 private:
  float m_sampleRate;
  SpscRing<OutputCommand> m_commands;
  SpscRing<TickRecord> m_ticks;
  Renderer m_renderer;
  double m_offset = 0;
  std::unique_ptr<Stream> m_stream;  // last: destroyed first, before what its callback uses
};

struct OutputOpening {
  std::unique_ptr<OutputState> state;
  std::string failure;
};
OutputOpening openOutput(AudioHost& host, SteadyTime engineOrigin, const Clock& clock);

}  // namespace ludara::audio
