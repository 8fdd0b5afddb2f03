/*
 * Turns the blocks a microphone delivers into timed pitch frames and onsets. The input callback
 * converts the samples and pushes them, with a stamp for each block, into rings; analyse drains
 * the samples into two buffers, one for pitch and one for onsets, and steps a window through each.
 * Sample positions tie the two sides together: the stamps count accepted samples, and sampleTime
 * turns a position into engine seconds. openCapture builds the state first, because the stream
 * needs its input handler, and attaches the stream only once it has started.
 */
#include "core/audio/analysis/capture.h"

#include <cmath>
#include <cstring>
#include <span>

#include "core/audio/rings/ring_drops.h"

namespace ludara::audio {

bool acceptedFormat(const StreamConfig& config) {
  return config.format == SampleFormat::I16 || config.format == SampleFormat::U16 ||
         config.format == SampleFormat::F32;
}

void CaptureInput::onInput(const void* interleaved, std::size_t frames, SteadyTime stamp) {
  const auto* bytes = static_cast<const unsigned char*>(interleaved);
  switch (m_format) {
    case SampleFormat::F32:
      for (std::size_t i = 0; i < frames; ++i) {
        float s;
        // Copied byte by byte, so the host's buffer needs no particular alignment; the stride of
        // m_channels samples skips the other channels.
        std::memcpy(&s, bytes + i * m_channels * 4, 4);
        // A NaN or infinity would poison every window it passes through.
        push(std::isfinite(s) ? s : 0.0f);
      }
      break;
    case SampleFormat::I16:
      for (std::size_t i = 0; i < frames; ++i) {
        std::int16_t s;
        std::memcpy(&s, bytes + i * m_channels * 2, 2);
        // -32768 becomes -1 and 32767 becomes just under 1.
        push(static_cast<float>(s) / 32768.0f);
      }
      break;
    case SampleFormat::U16:
      for (std::size_t i = 0; i < frames; ++i) {
        std::uint16_t s;
        std::memcpy(&s, bytes + i * m_channels * 2, 2);
        // Unsigned samples rest at 32768, which becomes 0; 0 becomes -1.
        push((static_cast<float>(s) - 32768.0f) / 32768.0f);
      }
      break;
    case SampleFormat::Other:
      return;
  }
  // m_accepted already includes this block, so the stamp marks the position just past its last
  // sample: 256 after a first block of 256 with no drops.
  m_stamps.push(BlockStamp{m_accepted, stamp});
}

namespace {
// An input callback that comes late has usually only delivered late; the line moves once the
// lateness has lasted three blocks (samples that were never captured).
constexpr int kInputLateConfirmations = 3;
}  // namespace

// The ring holds two seconds, 96000 samples at 48 kHz. m_input keeps references to the ring and to
// the stamps inside m_timing, so both must stay declared before it.
CaptureState::CaptureState(std::string deviceName, float sampleRate, const StreamConfig& config,
                           const InstrumentSettings& settings, SteadyTime engineOrigin)
    : m_deviceName(std::move(deviceName)),
      m_sampleRate(sampleRate),
      m_ring(static_cast<std::size_t>(std::floor(2.0 * static_cast<double>(sampleRate))), &captureDropCounter()),
      m_timing(sampleRate, kInputLateConfirmations, engineOrigin),
      m_input(config.format, config.channels, m_ring, m_timing.stamps()),
      m_pitch(clampPitchRange(settings.minHz, settings.maxHz)),
      m_onset(std::in_place, settings.onsetFloor, settings.onsetSensitivity) {
  const auto room = static_cast<std::size_t>(2.0 * static_cast<double>(sampleRate));
  m_pitchBuffer.reserve(room);
  m_onsetBuffer.reserve(room);
}

CaptureState::~CaptureState() { m_stream.reset(); }

void CaptureState::attach(std::unique_ptr<Stream> stream, SteadyTime listeningStart, SteadyTime engineOrigin) {
  m_stream = std::move(stream);
  // Seconds from the engine's origin to the start of listening, held at 0 if the start came
  // earlier.
  m_offset = std::max(0.0, std::chrono::duration<double>(listeningStart - engineOrigin).count());
}

// Until the clock has started, the nominal rate stands in: with an offset of 2.5 s, position 24000
// at 48 kHz gives 3.0 s.
double CaptureState::sampleTime(std::uint64_t position) const {
  const auto n = static_cast<double>(position);
  const StreamClock& clock = m_timing.clock();
  return clock.started() ? clock.timeOf(n) : m_offset + n / static_cast<double>(m_sampleRate);
}

std::size_t CaptureState::chooseWindow() const {
  // A low note needs the longer window to show enough periods: at 48 kHz, 55 Hz has about 2.3
  // periods in 2048 samples and 4.7 in 4096.
  if (m_previousVoiced && m_previousF0 < 100.0f) return kLowWindow;
  if (m_previousVoiced && m_previousF0 > 120.0f) return kBaseWindow;
  return kBaseWindow;
}

void CaptureState::analyse(double latencySeconds, AnalysisSink& sink) {
  m_ring.drain([this](float s) {
    m_pitchBuffer.push(s);
    m_onsetBuffer.push(s);
  });
  m_timing.update();

  // Chosen once per call, so a pitch found in the loop below affects the window only from the next
  // call.
  const std::size_t w = chooseWindow();
  while (m_pitchBuffer.size() >= w) {
    const std::span<const float> window(m_pitchBuffer.data(), w);
    float squares = 0.0f;
    for (const float s : window) squares += s * s;
    const float rms = std::sqrt(squares / static_cast<float>(w));
    const PitchResult result = m_pitch.detect(window, rms, m_sampleRate);
    // A frame is timed at the middle of its window: the first one, with 2048 samples, at position
    // 1024.
    const double positionTime = sampleTime(m_pitchPosition + w / 2);
    sink.pitchFrame(positionTime - latencySeconds, positionTime, result, rms);
    m_previousVoiced = result.voiced;
    m_previousF0 = result.f0;
    // Only one hop leaves the buffer, so successive windows overlap. The position numbers the
    // buffer's first sample and must move by the same amount.
    m_pitchBuffer.consume(kHop);
    m_pitchPosition += kHop;
  }

  while (m_onsetBuffer.size() >= OnsetDetector::kWindow) {
    // Advanced before use, so the first window is timed at one hop, not at 0.
    m_onsetPosition += kHop;
    const double t = sampleTime(m_onsetPosition) - latencySeconds;
    const auto onset = m_onset->process(std::span<const float>(m_onsetBuffer.data(), OnsetDetector::kWindow), t);
    if (onset) sink.onset(*onset);
    m_onsetBuffer.consume(kHop);
  }
}

// Forgetting the previous pitch brings back the base window. Buffers and positions stay, so frame
// times run on across the change.
void CaptureState::applyInstrument(const InstrumentSettings& settings) {
  m_pitch = PitchDetector(clampPitchRange(settings.minHz, settings.maxHz));
  m_previousVoiced = false;
  m_previousF0 = 0;
  m_onset.emplace(settings.onsetFloor, settings.onsetSensitivity);
}

// Reads without consuming, so the next analyse still gets these samples.
std::optional<float> CaptureState::waitingRms() const {
  const std::size_t n = m_pitchBuffer.size();
  if (n == 0) return std::nullopt;
  float squares = 0.0f;
  for (std::size_t i = 0; i < n; ++i) squares += m_pitchBuffer.data()[i] * m_pitchBuffer.data()[i];
  return std::sqrt(squares / static_cast<float>(n));
}

namespace {

std::string withDetail(const char* message, const std::string& detail) {
  return std::string(message) + " " + detail;
}

// The device to open, or the failure message.
std::optional<HostDevice> chooseInput(AudioHost& host, const std::optional<std::string>& wanted,
                                      std::string& failure) {
  if (wanted) {
    std::vector<HostDevice> all;
    try {
      all = host.devices();
    } catch (const HostError& e) {
      // A failed listing ends the attempt, whereas a wanted name that is merely absent, or belongs
      // to a device without input, falls through to the default.
      failure = withDetail("تعذّر قراءة أجهزة الإدخال:", e.what());
      return std::nullopt;
    }
    for (const HostDevice& device : all) {
      if (device.hasInput && device.name == *wanted) return device;
    }
  }
  std::optional<HostDevice> fallback;
  try {
    fallback = host.defaultInput();
  } catch (const HostError&) {
    fallback.reset();
  }
  if (!fallback) failure = "لم أجد ميكروفوناً — تحقّق من إعدادات الصوت";
  return fallback;
}

}  // namespace

CaptureOpening openCapture(AudioHost& host, const std::optional<std::string>& device,
                           const InstrumentSettings& settings, SteadyTime engineOrigin, const Clock& clock) {
  CaptureOpening opening;
  const std::optional<HostDevice> chosen = chooseInput(host, device, opening.failure);
  if (!chosen) return opening;
  const std::string name = chosen->name.value_or("ميكروفون");

  StreamConfig config;
  try {
    config = host.defaultInputConfig(*chosen);
  } catch (const HostError& e) {
    opening.failure = withDetail("تعذّر إعداد الميكروفون:", e.what());
    return opening;
  }
  // Checked before a stream exists, because onInput discards blocks of any other format.
  if (!acceptedFormat(config)) {
    opening.failure = withDetail("صيغة صوت غير مدعومة:", config.formatName);
    return opening;
  }

  auto state =
      std::make_unique<CaptureState>(name, static_cast<float>(config.sampleRate), config, settings, engineOrigin);
  // Declared after state, so an early return destroys the stream before the handler it calls.
  std::unique_ptr<Stream> stream;
  try {
    stream = host.buildInputStream(*chosen, config, state->input());
  } catch (const HostError& e) {
    opening.failure = withDetail("تعذّر فتح الميكروفون:", e.what());
    return opening;
  }
  try {
    stream->start();
  } catch (const HostError& e) {
    opening.failure = withDetail("تعذّر تشغيل الميكروفون:", e.what());
    return opening;
  }
  state->attach(std::move(stream), clock(), engineOrigin);
  opening.state = std::move(state);
  return opening;
}

}  // namespace ludara::audio
