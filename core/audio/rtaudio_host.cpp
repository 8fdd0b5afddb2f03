/*
 * Implements the audio host on RtAudio: it lists devices, finds the defaults, reads their formats
 * and builds streams. Queries and streams each start from a fresh RtAudio object made by open(),
 * and a device id is its index there, so an id holds only while the same API is chosen and the
 * device list is unchanged. A built stream takes its RtAudio object with it, and the handler's
 * address becomes the callback's user data, so the handler must outlive the stream. RtAudio's
 * exceptions leave as HostError, except that default-device lookups answer empty and stream
 * teardown reports them.
 */
#include <RtAudio.h>

#include <algorithm>
#include <array>
#include <memory>

#include "core/audio/engine.h"

namespace ludara::audio {
namespace {

// RtAudio's error callback carries no user data, hence one function per direction.
void inputError(RtAudioError::Type, const std::string& text) { reportStreamError(true, text); }
void outputError(RtAudioError::Type, const std::string& text) { reportStreamError(false, text); }

// Small buffers: with the defaults the PulseAudio round trip measured ~128 ms, with two
// 256-frame buffers ~8-13 ms, which is what latency calibration and live feedback need.
constexpr unsigned kBufferFrames = 256;
constexpr unsigned kNumberOfBuffers = 2;

std::string formatName(RtAudioFormat format) {
  static constexpr std::array<std::pair<RtAudioFormat, const char*>, 6> kNames{{
      {RTAUDIO_SINT8, "i8"},
      {RTAUDIO_SINT16, "i16"},
      {RTAUDIO_SINT24, "i24"},
      {RTAUDIO_SINT32, "i32"},
      {RTAUDIO_FLOAT32, "f32"},
      {RTAUDIO_FLOAT64, "f64"},
  }};
  // The first matching bit in table order wins: a device offering both 24-bit and 32-bit integers
  // is named "i24".
  for (const auto& [bit, name] : kNames) {
    if (format & bit) return name;
  }
  return "unknown";
}

// The device's own sample format, preferring those the engine takes.
StreamConfig describeConfig(const RtAudio::DeviceInfo& info, unsigned channels) {
  StreamConfig config;
  // At most two channels are opened: a device with six gets 2, a mono one keeps 1.
  config.channels = std::min(channels, 2u);
  config.sampleRate = info.preferredSampleRate;
  // A preferred rate of 0 means that RtAudio named none, so the last rate in the device's list is
  // taken.
  if (config.sampleRate == 0 && !info.sampleRates.empty()) config.sampleRate = info.sampleRates.back();
  if (info.nativeFormats & RTAUDIO_FLOAT32) {
    config.format = SampleFormat::F32;
  } else if (info.nativeFormats & RTAUDIO_SINT16) {
    config.format = SampleFormat::I16;
  } else {
    config.format = SampleFormat::Other;
  }
  // For Other the whole native mask goes in, so that a message refusing the format can still name
  // one the device has.
  config.formatName = formatName(config.format == SampleFormat::F32   ? RTAUDIO_FLOAT32
                                 : config.format == SampleFormat::I16 ? RTAUDIO_SINT16
                                                                      : info.nativeFormats);
  return config;
}

RtAudioFormat toRtFormat(SampleFormat format) {
  return format == SampleFormat::I16 ? RTAUDIO_SINT16 : RTAUDIO_FLOAT32;
}

class RtStream : public Stream {
 public:
  explicit RtStream(std::unique_ptr<RtAudio> audio, bool input) : m_audio(std::move(audio)), m_input(input) {}
  // A destructor that lets an exception out ends the process, so a failing stop or close is only
  // reported.
  ~RtStream() override {
    try {
      if (m_audio->isStreamRunning()) m_audio->stopStream();
      if (m_audio->isStreamOpen()) m_audio->closeStream();
    } catch (const RtAudioError& e) {
      reportStreamError(m_input, e.getMessage());
    }
  }
  void start() override {
    try {
      m_audio->startStream();
    } catch (const RtAudioError& e) {
      throw HostError(e.getMessage());
    }
  }

 private:
  std::unique_ptr<RtAudio> m_audio;
  // Only chooses the direction under which teardown errors are reported.
  bool m_input;
};

// The user pointer must have been an InputHandler* before it became void*, as buildInputStream
// passes it; another type's address would be misread by the cast. Returning 0 tells RtAudio to
// keep the stream running.
int inputCallback(void*, void* input, unsigned frames, double, RtAudioStreamStatus, void* user) {
  if (input) static_cast<InputHandler*>(user)->onInput(input, frames);
  return 0;
}

// As for input, the user pointer must have started as an OutputHandler*, and 0 keeps the stream
// running.
int outputCallback(void* output, void*, unsigned frames, double, RtAudioStreamStatus, void* user) {
  if (output) static_cast<OutputHandler*>(user)->onOutput(output, frames);
  return 0;
}

class RtAudioHost : public AudioHost {
 public:
  std::vector<HostDevice> devices() override {
    try {
      auto audio = open();
      std::vector<HostDevice> all;
      const unsigned count = audio->getDeviceCount();
      // A device that could not be probed stays in the list with both directions false, so that a
      // position in the list and a device id remain the same number.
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
    const RtAudio::DeviceInfo info = probe(device.id);
    if (info.inputChannels == 0) throw HostError("the device has no input channel");
    return describeConfig(info, info.inputChannels);
  }
  StreamConfig defaultOutputConfig(const HostDevice& device) override {
    const RtAudio::DeviceInfo info = probe(device.id);
    if (info.outputChannels == 0) throw HostError("the device has no output channel");
    return describeConfig(info, info.outputChannels);
  }

  std::unique_ptr<Stream> buildInputStream(const HostDevice& device, const StreamConfig& config,
                                           InputHandler& handler) override {
    auto audio = open();
    RtAudio::StreamParameters params{device.id, config.channels, 0};
    // The output parameters come first: null there makes this a capture-only stream.
    openStream(*audio, nullptr, &params, config, &inputCallback, &handler, &inputError);
    // Moving the pointer leaves the RtAudio object at its address, so the open stream is
    // undisturbed. Had openStream thrown, the object would have been destroyed here.
    return std::make_unique<RtStream>(std::move(audio), true);
  }
  std::unique_ptr<Stream> buildOutputStream(const HostDevice& device, const StreamConfig& config,
                                            OutputHandler& handler) override {
    auto audio = open();
    RtAudio::StreamParameters params{device.id, config.channels, 0};
    openStream(*audio, &params, nullptr, config, &outputCallback, &handler, &outputError);
    return std::make_unique<RtStream>(std::move(audio), false);
  }

 private:
  // PulseAudio when a server answers, else ALSA, else JACK; decided afresh each time so that a
  // sound server started later is picked up.
  static std::unique_ptr<RtAudio> open() {
    std::vector<RtAudio::Api> compiled;
    RtAudio::getCompiledApi(compiled);
    std::unique_ptr<RtAudio> fallback;
    for (const RtAudio::Api api : {RtAudio::LINUX_PULSE, RtAudio::LINUX_ALSA, RtAudio::UNIX_JACK}) {
      // An API that RtAudio was not built with must be skipped here: asked for one, its
      // constructor goes on to try others by itself, which would upset the order of preference.
      if (std::find(compiled.begin(), compiled.end(), api) == compiled.end()) continue;
      try {
        auto audio = std::make_unique<RtAudio>(api);
        audio->showWarnings(false);
        if (audio->getDeviceCount() > 0) return audio;
        // The first API that starts but shows no device is kept in case no later one does better.
        // With PulseAudio and ALSA both empty and JACK failing, PulseAudio is returned, and
        // devices() gives an empty list instead of an error.
        if (!fallback) fallback = std::move(audio);
      } catch (const RtAudioError&) {
        continue;
      }
    }
    if (!fallback) throw HostError("no audio system is available");
    return fallback;
  }

  // The name is taken only from a probed device with a non-empty one; otherwise HostDevice's own
  // default stays.
  static HostDevice describe(RtAudio& audio, unsigned id) {
    const RtAudio::DeviceInfo info = audio.getDeviceInfo(id);
    HostDevice device;
    device.id = id;
    if (info.probed && !info.name.empty()) device.name = info.name;
    device.hasInput = info.probed && info.inputChannels > 0;
    device.hasOutput = info.probed && info.outputChannels > 0;
    return device;
  }

  template <typename Pick>
  std::optional<HostDevice> defaultDevice(Pick pick, bool HostDevice::*able) {
    try {
      auto audio = open();
      // pick() needs at least one device, since its answer is used as an index right away.
      if (audio->getDeviceCount() == 0) return std::nullopt;
      const HostDevice device = describe(*audio, pick(*audio));
      // RtAudio can answer index 0 when it has no default, and 0 is also a real device, so the
      // device must prove able in the wanted direction.
      if (!(device.*able)) return std::nullopt;
      return device;
    } catch (const RtAudioError&) {
      // To the caller a failing audio system looks the same as having no default device.
      return std::nullopt;
    } catch (const HostError&) {
      return std::nullopt;
    }
  }

  static RtAudio::DeviceInfo probe(unsigned id) {
    try {
      auto audio = open();
      RtAudio::DeviceInfo info = audio->getDeviceInfo(id);
      // RtAudio can return a description without throwing although the probe failed; its channel
      // counts and formats would then mean nothing.
      if (!info.probed) throw HostError("the device could not be probed");
      return info;
    } catch (const RtAudioError& e) {
      throw HostError(e.getMessage());
    }
  }

  static void openStream(RtAudio& audio, RtAudio::StreamParameters* out, RtAudio::StreamParameters* in,
                         const StreamConfig& config, RtAudioCallback callback, void* user,
                         RtAudioErrorCallback onError) {
    RtAudio::StreamOptions options;
    options.flags = RTAUDIO_MINIMIZE_LATENCY;
    // Two buffers of 256 frames hold 512 frames, about 10.7 ms at 48 kHz.
    options.numberOfBuffers = kNumberOfBuffers;
    options.streamName = "Ludara";
    // RtAudio may overwrite this with the size it was granted. The result is not kept, because
    // each callback is told its own frame count.
    unsigned frames = kBufferFrames;
    try {
      audio.openStream(out, in, toRtFormat(config.format), config.sampleRate, &frames, callback, user, &options,
                       onError);
    } catch (const RtAudioError& e) {
      throw HostError(e.getMessage());
    }
  }
};

}  // namespace

std::shared_ptr<AudioHost> makeSystemHost() { return std::make_shared<RtAudioHost>(); }

}  // namespace ludara::audio
