/*
 * Opens the default output and holds its stream together with the rings, clock and renderer that
 * the callback uses. openOutput() goes from device to format, state, stream and start; a step that
 * fails with HostError returns a message and no state. attach() then supplies the stream, its
 * offset and its latency, and must run before fault(), which follows the stream pointer.
 */
#include "core/audio/synthesis/output.h"

#include <algorithm>

#include "core/audio/rings/ring_drops.h"

namespace ludara::audio {

namespace {
// An output callback that comes late has already played silence: one late block moves the clock.
constexpr int kOutputLateConfirmations = 1;
}  // namespace

OutputState::OutputState(float sampleRate, const StreamConfig& config, SteadyTime engineOrigin)
    : m_sampleRate(sampleRate),
      m_commands(kOutputCommandCapacity, &outputCommandDropCounter()),
      m_sounds(kTickCapacity, &tickDropCounter()),
      m_timing(sampleRate, kOutputLateConfirmations, engineOrigin),
      m_renderer(sampleRate, config.format, config.channels, m_commands, m_sounds, m_timing.stamps()) {}

OutputState::~OutputState() { m_stream.reset(); }

void OutputState::attach(std::unique_ptr<Stream> stream, SteadyTime outputStart, SteadyTime engineOrigin) {
  m_stream = std::move(stream);
  // A start before the engine's origin counts as 0.
  m_offset = std::max(0.0, std::chrono::duration<double>(outputStart - engineOrigin).count());
  m_latency = m_stream->outputLatency();
}

double OutputState::frameTime(std::uint64_t frame) const {
  const auto f = static_cast<double>(frame);
  const StreamClock& clock = m_timing.clock();
  // With an offset of 2.5 s, 48000 Hz and a latency of 0.02 s, frame 24000 leaves at 2.5 + 0.5 +
  // 0.02 = 3.02 s while the clock has not started.
  return (clock.started() ? clock.timeOf(f) : m_offset + f / m_sampleRate) + m_latency;
}

OutputOpening openOutput(AudioHost& host, SteadyTime engineOrigin, const Clock& clock) {
  OutputOpening opening;
  std::optional<HostDevice> device;
  try {
    device = host.defaultOutput();
  } catch (const HostError&) {
    device.reset();
  }
  if (!device) {
    opening.failure = "لم أجد مخرج صوت";
    return opening;
  }
  StreamConfig config;
  try {
    config = host.defaultOutputConfig(*device);
  } catch (const HostError& e) {
    opening.failure = std::string("تعذّر إعداد مخرج الصوت: ") + e.what();
    return opening;
  }
  if (!acceptedFormat(config)) {
    opening.failure = "صيغة صوت غير مدعومة: " + config.formatName;
    return opening;
  }
  // On the heap, so that the renderer keeps its address when the state moves into the result.
  auto state = std::make_unique<OutputState>(static_cast<float>(config.sampleRate), config, engineOrigin);
  // Declared after the state, so that an early return destroys the stream before the renderer its
  // callback calls.
  std::unique_ptr<Stream> stream;
  try {
    stream = host.buildOutputStream(*device, config, state->renderer());
  } catch (const HostError& e) {
    opening.failure = std::string("تعذّر فتح مخرج الصوت: ") + e.what();
    return opening;
  }
  try {
    stream->start();
  } catch (const HostError& e) {
    opening.failure = std::string("تعذّر تشغيل الصوت: ") + e.what();
    return opening;
  }
  state->attach(std::move(stream), clock(), engineOrigin);
  opening.state = std::move(state);
  return opening;
}

}  // namespace ludara::audio
