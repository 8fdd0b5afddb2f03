#include <RtAudio.h>
#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "core/audio/devices/rtaudio_host.h"
#include "core/audio/devices/sound_server.h"

namespace ludara::audio {
namespace {

// RtAudio keeps its PulseAudio device scan in process-wide state: two threads scanning at once
// can each wait for ever on the other's main loop. Every call into RtAudio holds this lock, but
// a stream's callbacks on the stream's own thread. Recursive, because a stream that fails to open
// is closed while its host still holds the lock.
using HostLock = std::shared_ptr<std::recursive_mutex>;

// Small input buffers: with the defaults the PulseAudio round trip measured ~128 ms, with two
// 256-frame buffers ~8-13 ms, which is what latency calibration and live feedback need.
constexpr unsigned kInputBufferFrames = 256;
constexpr unsigned kInputBuffers = 2;
// The output keeps about 40 ms in hand: a hiccup of the machine shorter than that no longer
// plays silence, and tick times, taken from the monotonic clock plus this buffering, do not
// depend on its size.
constexpr unsigned kOutputBufferFrames = 512;
constexpr unsigned kOutputBuffers = 4;

std::string formatName(RtAudioFormat format) {
  static constexpr std::array<std::pair<RtAudioFormat, const char*>, 6> kNames{{
      {RTAUDIO_SINT8, "i8"},
      {RTAUDIO_SINT16, "i16"},
      {RTAUDIO_SINT24, "i24"},
      {RTAUDIO_SINT32, "i32"},
      {RTAUDIO_FLOAT32, "f32"},
      {RTAUDIO_FLOAT64, "f64"},
  }};
  for (const auto& [bit, name] : kNames) {
    if (format & bit) return name;
  }
  return "unknown";
}

// The device's own sample format, preferring those the engine takes.
StreamConfig describeConfig(const RtAudio::DeviceInfo& info, unsigned channels) {
  StreamConfig config;
  config.channels = std::min(channels, 2u);
  config.sampleRate = info.preferredSampleRate;
  if (config.sampleRate == 0 && !info.sampleRates.empty()) config.sampleRate = info.sampleRates.back();
  if (info.nativeFormats & RTAUDIO_FLOAT32) {
    config.format = SampleFormat::F32;
  } else if (info.nativeFormats & RTAUDIO_SINT16) {
    config.format = SampleFormat::I16;
  } else {
    config.format = SampleFormat::Other;
  }
  config.formatName = formatName(config.format == SampleFormat::F32   ? RTAUDIO_FLOAT32
                                 : config.format == SampleFormat::I16 ? RTAUDIO_SINT16
                                                                      : info.nativeFormats);
  return config;
}

RtAudioFormat toRtFormat(SampleFormat format) {
  return format == SampleFormat::I16 ? RTAUDIO_SINT16 : RTAUDIO_FLOAT32;
}

// A dropout the stream recovers from (ALSA's underrun or overrun), unlike a device that is gone.
bool isDropout(RtAudioError::Type type, const std::string& text) {
  return type == RtAudioError::WARNING &&
         (text.find("underrun") != std::string::npos || text.find("overrun") != std::string::npos);
}

class RtStream;

// The stream whose callback, or whose call into RtAudio, this thread is in: RtAudio's error
// callback carries no user data.
thread_local RtStream* t_stream = nullptr;

void streamError(bool input, RtAudioError::Type type, const std::string& text);
void inputError(RtAudioError::Type type, const std::string& text) { streamError(true, type, text); }
void outputError(RtAudioError::Type type, const std::string& text) { streamError(false, type, text); }

int streamCallback(void* output, void* input, unsigned frames, double, RtAudioStreamStatus, void* user);

class RtStream : public Stream {
 public:
  RtStream(HostLock lock, std::unique_ptr<RtAudio> audio, InputHandler* in, OutputHandler* out)
      : m_lock(std::move(lock)), m_audio(std::move(audio)), m_in(in), m_out(out) {}

  ~RtStream() override {
    const std::lock_guard guard(*m_lock);
    const Current current(this);
    m_closing = true;
    try {
      if (m_audio->isStreamRunning()) m_audio->stopStream();
      if (m_audio->isStreamOpen()) m_audio->closeStream();
    } catch (const RtAudioError& e) {
      reportStreamError(input(), e.getMessage());
    }
  }

  // Called with the host's lock held.
  void openStream(unsigned deviceId, const StreamConfig& config) {
    RtAudio::StreamParameters params{deviceId, config.channels, 0};
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_MINIMIZE_LATENCY;
    options.numberOfBuffers = input() ? kInputBuffers : kOutputBuffers;
    options.streamName = "Ludara";
    unsigned frames = input() ? kInputBufferFrames : kOutputBufferFrames;
    try {
      m_audio->openStream(m_out ? &params : nullptr, m_in ? &params : nullptr, toRtFormat(config.format),
                          config.sampleRate, &frames, &streamCallback, this, &options,
                          input() ? &inputError : &outputError);
    } catch (const RtAudioError& e) {
      throw HostError(e.getMessage());
    }
    if (!input() && config.sampleRate > 0) {
      m_outputLatency = static_cast<double>(frames) * options.numberOfBuffers / config.sampleRate;
    }
  }

  double outputLatency() const override { return m_outputLatency; }

  void start() override {
    const std::lock_guard guard(*m_lock);
    const Current current(this);
    try {
      m_audio->startStream();
    } catch (const RtAudioError& e) {
      throw HostError(e.getMessage());
    }
    // Once a stream has its error callback, RtAudio reports a failed start there instead of throwing.
    if (fault().raised()) throw HostError(fault().text());
  }

  // The stream's real-time thread.
  int onData(void* output, const void* input, unsigned frames) {
    const SteadyTime stamp = std::chrono::steady_clock::now();
    t_stream = this;
    // A lost stream aborts itself: RtAudio would otherwise call again at once, for ever, with the
    // buffer of the last read that worked.
    if (fault().raised()) return 2;
    if (m_in && input) m_in->onInput(input, frames, stamp);
    if (m_out && output) m_out->onOutput(output, frames, stamp);
    return 0;
  }

  // The stream's thread, or the owner's inside a call into RtAudio.
  void onError(RtAudioError::Type type, const std::string& text) {
    if (fault().raised()) return;  // lost already: the first error is the one reported
    if (m_closing || isDropout(type, text)) {
      reportStreamError(input(), text);
      return;
    }
    fault().raise(text);
  }

  bool input() const { return m_in != nullptr; }

 private:
  // Marks this thread as inside a call into RtAudio for one stream.
  class Current {
   public:
    explicit Current(RtStream* stream) : m_previous(std::exchange(t_stream, stream)) {}
    ~Current() { t_stream = m_previous; }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

   private:
    RtStream* m_previous;
  };

  HostLock m_lock;
  std::unique_ptr<RtAudio> m_audio;
  InputHandler* m_in;
  OutputHandler* m_out;
  std::atomic<bool> m_closing{false};
  double m_outputLatency = 0.0;
};

void streamError(bool input, RtAudioError::Type type, const std::string& text) {
  if (t_stream) {
    t_stream->onError(type, text);
  } else {
    reportStreamError(input, text);
  }
}

int streamCallback(void* output, void* input, unsigned frames, double, RtAudioStreamStatus, void* user) {
  return static_cast<RtStream*>(user)->onData(output, input, frames);
}

class RtAudioHost : public AudioHost {
 public:
  std::vector<HostDevice> devices() override {
    const std::lock_guard guard(*m_lock);
    try {
      auto audio = open();
      std::vector<HostDevice> all;
      const unsigned count = audio->getDeviceCount();
      for (unsigned id = 0; id < count; ++id) all.push_back(describe(*audio, id));
      return all;
    } catch (const RtAudioError& e) {
      throw HostError(e.getMessage());
    }
  }

  std::optional<HostDevice> defaultInput() override {
    return defaultDevice([](RtAudio& a) { return a.getDefaultInputDevice(); }, &HostDevice::hasInput);
  }
  std::optional<HostDevice> defaultOutput() override {
    return defaultDevice([](RtAudio& a) { return a.getDefaultOutputDevice(); }, &HostDevice::hasOutput);
  }

  StreamConfig defaultInputConfig(const HostDevice& device) override {
    const std::lock_guard guard(*m_lock);
    const RtAudio::DeviceInfo info = probe(device.id);
    if (info.inputChannels == 0) throw HostError("the device has no input channel");
    return describeConfig(info, info.inputChannels);
  }
  StreamConfig defaultOutputConfig(const HostDevice& device) override {
    const std::lock_guard guard(*m_lock);
    const RtAudio::DeviceInfo info = probe(device.id);
    if (info.outputChannels == 0) throw HostError("the device has no output channel");
    return describeConfig(info, info.outputChannels);
  }

  std::unique_ptr<Stream> buildInputStream(const HostDevice& device, const StreamConfig& config,
                                           InputHandler& handler) override {
    return build(device, config, &handler, nullptr);
  }
  std::unique_ptr<Stream> buildOutputStream(const HostDevice& device, const StreamConfig& config,
                                            OutputHandler& handler) override {
    return build(device, config, nullptr, &handler);
  }

 private:
  // PulseAudio when a server answers, else ALSA, else JACK; decided afresh each time so that a
  // sound server started later is picked up.
  static std::unique_ptr<RtAudio> open() {
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::unique_ptr<RtAudio> fallback;
    for (const RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA, RtAudio::UNIX_JACK}) {
      if (std::find(compiled.begin(), compiled.end(), api) == compiled.end()) continue;
      // RtAudio lists the devices of a PulseAudio server it once reached even after the server
      // is gone; only a server that answers now counts.
      if (api == RtAudio::LINUX_PULSE && !soundServerAnswers()) continue;
      try {
        auto audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        if (audio->getDeviceCount() > 0) return audio;
        if (!fallback) fallback = std::move(audio);
      } catch (const RtAudioError&) {
        continue;
      }
    }
    if (!fallback) throw HostError("no audio system is available");
    return fallback;
  }

  static HostDevice describe(RtAudio& audio, unsigned id) {
    const RtAudio::DeviceInfo info = audio.getDeviceInfo(id);
    HostDevice device;
    device.id = id;
    if (info.probed && !info.name.empty()) device.name = info.name;
    device.hasInput = info.probed && info.inputChannels > 0;
    device.hasOutput = info.probed && info.outputChannels > 0;
    return device;
  }

  std::unique_ptr<Stream> build(const HostDevice& device, const StreamConfig& config, InputHandler* in,
                                OutputHandler* out) {
    const std::lock_guard guard(*m_lock);
    auto stream = std::make_unique<RtStream>(m_lock, open(), in, out);
    stream->openStream(device.id, config);
    return stream;
  }

  template <typename Pick>
  std::optional<HostDevice> defaultDevice(Pick pick, bool HostDevice::*able) {
    const std::lock_guard guard(*m_lock);
    try {
      auto audio = open();
      if (audio->getDeviceCount() == 0) return std::nullopt;
      const HostDevice device = describe(*audio, pick(*audio));
      if (!(device.*able)) return std::nullopt;
      return device;
    } catch (const RtAudioError&) {
      return std::nullopt;
    } catch (const HostError&) {
      return std::nullopt;
    }
  }

  static RtAudio::DeviceInfo probe(unsigned id) {
    try {
      auto audio = open();
      RtAudio::DeviceInfo info = audio->getDeviceInfo(id);
      if (!info.probed) throw HostError("the device could not be probed");
      return info;
    } catch (const RtAudioError& e) {
      throw HostError(e.getMessage());
    }
  }

  HostLock m_lock = std::make_shared<std::recursive_mutex>();
};

// ALSA's library writes its configuration errors (no sound card, no server behind its default
// device) to standard error whenever it is probed, which is each time the sound server is away;
// the Core's own lines there must stay readable.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

std::shared_ptr<AudioHost> makeSystemHost() {
  snd_lib_error_set_handler(quietAlsa);
  return std::make_shared<RtAudioHost>();
}

}  // namespace ludara::audio
