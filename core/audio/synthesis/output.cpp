#include "core/audio/synthesis/output.h"

#include <algorithm>

#include "core/audio/rings/ring_drops.h"

namespace ludara::audio {

OutputState::OutputState(float sampleRate, const StreamConfig& config)
    : m_sampleRate(sampleRate),
      m_commands(kOutputCommandCapacity, &outputCommandDropCounter()),
      m_ticks(kTickCapacity, &tickDropCounter()),
      m_renderer(sampleRate, config.format, config.channels, m_commands, m_ticks) {}

OutputState::~OutputState() { m_stream.reset(); }

void OutputState::attach(std::unique_ptr<Stream> stream, SteadyTime outputStart, SteadyTime engineOrigin) {
  m_stream = std::move(stream);
  m_offset = std::max(0.0, std::chrono::duration<double>(outputStart - engineOrigin).count());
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
  auto state = std::make_unique<OutputState>(static_cast<float>(config.sampleRate), config);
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
