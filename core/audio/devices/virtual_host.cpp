/*
 * Simulates the device layer in memory, with devices, failures and audio blocks supplied by the
 * caller. A stream registers itself with the host when it starts, and the host then calls its
 * handler directly, on the thread that delivers or renders a block. Samples are converted between
 * mono floats and the stream's interleaved format on the way. Each block is stamped with the
 * caller's instant or with one computed from the frames counted so far. A raised fault stops the
 * calls but leaves the stream registered.
 */
#include "core/audio/devices/virtual_host.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ludara::audio {

std::size_t bytesPerSample(SampleFormat format) {
  return format == SampleFormat::F32 ? 4 : 2;
}

// Holds a reference to its host and is held there by a plain pointer, so the host must outlive it.
class VirtualHost::VirtualStream : public Stream {
 public:
  VirtualStream(VirtualHost& host, bool input, unsigned device, StreamConfig config, InputHandler* in,
                OutputHandler* out)
      : m_host(host), m_input(input), m_device(device), m_config(std::move(config)), m_in(in), m_out(out) {}

  ~VirtualStream() override {
    // Unregisters only itself: a stream that never started, or that a later one has replaced,
    // leaves the current registration alone.
    if (m_input && m_host.m_input == this) m_host.m_input = nullptr;
    if (!m_input && m_host.m_output == this) m_host.m_output = nullptr;
  }

  void start() override {
    // Checked before anything changes, so a start that fails leaves the stream unregistered and
    // without blocks.
    m_host.failIfArmed(m_input ? Step::StartInput : Step::StartOutput);
    m_started = m_host.m_clock();
    if (m_input) {
      m_host.m_input = this;
    } else {
      m_host.m_output = this;
    }
  }

  double outputLatency() const override { return m_input ? 0.0 : m_host.m_devices.at(m_device).outputLatency; }

  // The stamp of a callback over `frames` frames: `at`, or a perfect device's.
  SteadyTime stamp(std::size_t frames, std::optional<SteadyTime> at) {
    const std::uint64_t before = m_frames;
    // Counted even when the caller gives the instant, so a later computed stamp still includes
    // these frames.
    m_frames += frames;
    if (at) return *at;
    // An input block is stamped at its end, an output block at its beginning. At 48000 Hz, a first
    // block of 480 frames gives start + 10 ms for input and start + 0 for output.
    const std::uint64_t counted = m_input ? m_frames : before;
    const std::chrono::duration<double> elapsed(static_cast<double>(counted) / m_config.sampleRate);
    return m_started + std::chrono::duration_cast<SteadyTime::duration>(elapsed);
  }

  unsigned device() const { return m_device; }
  const StreamConfig& config() const { return m_config; }
  InputHandler* in() const { return m_in; }
  OutputHandler* out() const { return m_out; }

 private:
  VirtualHost& m_host;
  bool m_input;
  unsigned m_device;
  StreamConfig m_config;
  InputHandler* m_in;
  OutputHandler* m_out;
  SteadyTime m_started{};
  std::uint64_t m_frames = 0;
};

unsigned VirtualHost::addDevice(Device device) {
  // The id is the index the device is about to take, so it must be read before the push.
  const auto id = static_cast<unsigned>(m_devices.size());
  // The first device able to record or play becomes that side's default, unless one is set
  // already.
  if (device.input && !m_defaultInput) m_defaultInput = id;
  if (device.output && !m_defaultOutput) m_defaultOutput = id;
  m_devices.push_back(std::move(device));
  return id;
}

void VirtualHost::failIfArmed(Step step) const {
  // The entry stays in the map, so an armed step fails on every call, not just the next one.
  const auto found = m_failures.find(step);
  if (found != m_failures.end()) throw HostError(found->second);
}

HostDevice VirtualHost::describe(unsigned id) const {
  const Device& device = m_devices.at(id);
  return HostDevice{id, device.name, device.input.has_value(), device.output.has_value()};
}

std::vector<HostDevice> VirtualHost::devices() {
  failIfArmed(Step::List);
  std::vector<HostDevice> all;
  for (unsigned id = 0; id < m_devices.size(); ++id) all.push_back(describe(id));
  return all;
}

std::optional<HostDevice> VirtualHost::defaultInput() {
  // A default that points past the device list counts as having no default.
  if (!m_defaultInput || *m_defaultInput >= m_devices.size()) return std::nullopt;
  return describe(*m_defaultInput);
}

std::optional<HostDevice> VirtualHost::defaultOutput() {
  if (!m_defaultOutput || *m_defaultOutput >= m_devices.size()) return std::nullopt;
  return describe(*m_defaultOutput);
}

StreamConfig VirtualHost::defaultInputConfig(const HostDevice& device) {
  failIfArmed(Step::InputConfig);
  const auto& config = m_devices.at(device.id).input;
  if (!config) throw HostError("the device has no input");
  return *config;
}

StreamConfig VirtualHost::defaultOutputConfig(const HostDevice& device) {
  failIfArmed(Step::OutputConfig);
  const auto& config = m_devices.at(device.id).output;
  if (!config) throw HostError("the device has no output");
  return *config;
}

std::unique_ptr<Stream> VirtualHost::buildInputStream(const HostDevice& device, const StreamConfig& config,
                                                      InputHandler& handler) {
  failIfArmed(Step::BuildInput);
  return std::make_unique<VirtualStream>(*this, true, device.id, config, &handler, nullptr);
}

std::unique_ptr<Stream> VirtualHost::buildOutputStream(const HostDevice& device, const StreamConfig& config,
                                                       OutputHandler& handler) {
  failIfArmed(Step::BuildOutput);
  // Counted after the armed failure is checked, so a refused build is not included.
  ++m_outputStreamsBuilt;
  return std::make_unique<VirtualStream>(*this, false, device.id, config, nullptr, &handler);
}

void VirtualHost::failStream(bool input, std::string_view text) {
  // Does nothing when no stream of that side is registered; a second failure keeps the first text.
  if (VirtualStream* stream = input ? m_input : m_output) stream->fault().raise(text);
}

std::optional<unsigned> VirtualHost::inputDevice() const {
  if (!m_input) return std::nullopt;
  return m_input->device();
}

InputHandler* VirtualHost::inputHandler() const { return m_input ? m_input->in() : nullptr; }
OutputHandler* VirtualHost::outputHandler() const { return m_output ? m_output->out() : nullptr; }

bool VirtualHost::delivering(const VirtualStream* stream) { return stream && !stream->fault().raised(); }

void VirtualHost::deliverRaw(const void* interleaved, std::size_t frames, std::optional<SteadyTime> at) {
  // The buffer must already be in the stream's own format and channel count. A block that is not
  // delivered does not advance the stream's frame count.
  if (delivering(m_input)) m_input->in()->onInput(interleaved, frames, m_input->stamp(frames, at));
}

// Takes one mono sample per frame and writes it to the first channel; the others stay silent.
void VirtualHost::deliver(std::span<const float> samples, std::optional<SteadyTime> at) {
  if (!delivering(m_input)) return;
  const StreamConfig& config = m_input->config();
  const std::size_t width = bytesPerSample(config.format);
  const std::size_t frameBytes = width * config.channels;
  // Zero bytes are already silence for F32 and I16, so only U16 needs its other channels filled in
  // below. Three samples on a stereo I16 stream take 3 × 4 = 12 bytes.
  m_rawInput.assign(samples.size() * frameBytes, 0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    unsigned char* at = m_rawInput.data() + i * frameBytes;
    const float s = samples[i];
    if (config.format == SampleFormat::F32) {
      std::memcpy(at, &s, 4);
    } else {
      // The clamp is needed at full scale: 1.0 becomes 32768, one more than 16 bits hold, and is
      // cut to 32767, while -1.0 fits exactly as -32768.
      const auto signedValue = static_cast<std::int16_t>(std::clamp(std::lrint(s * 32768.0f), -32768L, 32767L));
      if (config.format == SampleFormat::I16) {
        std::memcpy(at, &signedValue, 2);
      } else {
        // Shifts the signed range up by half: -32768 becomes 0, and silence becomes 32768.
        const auto unsignedValue = static_cast<std::uint16_t>(signedValue + 32768);
        std::memcpy(at, &unsignedValue, 2);
      }
    }
    if (config.format == SampleFormat::U16) {
      // The silent value of the other channels is the midpoint.
      for (unsigned c = 1; c < config.channels; ++c) {
        const std::uint16_t mid = 32768;
        std::memcpy(at + c * width, &mid, 2);
      }
    }
  }
  // Outside the loop `at` is the optional instant again, not the byte pointer of the same name.
  m_input->in()->onInput(m_rawInput.data(), samples.size(), m_input->stamp(samples.size(), at));
}

// Runs one output callback and returns its first channel as floats; the result is empty when no
// stream is delivering.
std::vector<float> VirtualHost::renderOutput(std::size_t frames, std::optional<SteadyTime> at) {
  std::vector<float> first;
  if (!delivering(m_output)) return first;
  const StreamConfig& config = m_output->config();
  const std::size_t width = bytesPerSample(config.format);
  const std::size_t frameBytes = width * config.channels;
  // Cleared for each block, so nothing of the previous one remains where the handler writes
  // nothing.
  m_rawOutput.assign(frames * frameBytes, 0);
  m_output->out()->onOutput(m_rawOutput.data(), frames, m_output->stamp(frames, at));
  first.reserve(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    const unsigned char* at = m_rawOutput.data() + i * frameBytes;
    if (config.format == SampleFormat::F32) {
      float s;
      std::memcpy(&s, at, 4);
      first.push_back(s);
    } else if (config.format == SampleFormat::I16) {
      std::int16_t s;
      std::memcpy(&s, at, 2);
      first.push_back(static_cast<float>(s) / 32768.0f);
    } else {
      std::uint16_t s;
      std::memcpy(&s, at, 2);
      // Undoes the midpoint offset before scaling: 0 gives -1.0, 32768 gives 0.0 and 49152 gives
      // 0.5.
      first.push_back((static_cast<float>(s) - 32768.0f) / 32768.0f);
    }
  }
  return first;
}

}  // namespace ludara::audio
