#pragma once
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/devices/audio_host.h"

namespace ludara::audio {

// A scripted device layer for tests and tools. Nothing runs on its own: the caller delivers
// input and pulls output, so the engine can be driven sample by sample from one thread. It is
// not thread-safe; use it from the thread that drives the engine.
//
// Callbacks are stamped with the instant the caller gives; without one, a stream behaves as a
// perfect device that began when it was started: its callback for a block comes exactly its
// frames' worth of time after the last (at the block's first frame for output, after its last
// for input), on the host's clock.
class VirtualHost : public AudioHost {
 public:
  struct Device {
    std::optional<std::string> name;
    std::optional<StreamConfig> input;   // absent: the device cannot capture
    std::optional<StreamConfig> output;  // absent: the device cannot play
    double outputLatency = 0;            // seconds from an output callback to its sound
  };
  // The places where the platform can fail; a failure stays armed until cleared.
  enum class Step { List, InputConfig, BuildInput, StartInput, OutputConfig, BuildOutput, StartOutput };

  // The first device added with an input (an output) becomes the default input (output).
  unsigned addDevice(Device device);
  void setDefaultInput(std::optional<unsigned> id) { m_defaultInput = id; }
  // The monotonic clock streams are started on; the engine's own in a test.
  void setClock(Clock clock) { m_clock = std::move(clock); }
  void failAt(Step step, std::string text) { m_failures[step] = std::move(text); }
  void clearFailures() { m_failures.clear(); }

  // Gives up the running input (output) stream the way the device layer does when its device or
  // sound server goes away: its fault is raised with `text` and its callback is not called again.
  // Ignored when no such stream is running.
  void failStream(bool input, std::string_view text);

  // The device of the running input stream, if any.
  std::optional<unsigned> inputDevice() const;
  bool outputOpen() const { return m_output != nullptr; }
  int outputStreamsBuilt() const { return m_outputStreamsBuilt; }

  // The handlers of the running streams (null when none), for driving a callback directly.
  InputHandler* inputHandler() const;
  OutputHandler* outputHandler() const;

  // Hands interleaved frames in the input stream's own format to its callback. Ignored when no
  // input stream is running or it has failed.
  void deliverRaw(const void* interleaved, std::size_t frames, std::optional<SteadyTime> at = std::nullopt);
  // Encodes mono samples into the input stream's format, first channel only (others silent).
  void deliver(std::span<const float> samples, std::optional<SteadyTime> at = std::nullopt);
  // Runs the output callback for `frames` frames and returns the first channel as floats
  // (empty when no output stream is running or it has failed). rawOutput() keeps the last buffer
  // as written.
  std::vector<float> renderOutput(std::size_t frames, std::optional<SteadyTime> at = std::nullopt);
  const std::vector<unsigned char>& rawOutput() const { return m_rawOutput; }

  std::vector<HostDevice> devices() override;
  std::optional<HostDevice> defaultInput() override;
  std::optional<HostDevice> defaultOutput() override;
  StreamConfig defaultInputConfig(const HostDevice& device) override;
  StreamConfig defaultOutputConfig(const HostDevice& device) override;
  std::unique_ptr<Stream> buildInputStream(const HostDevice& device, const StreamConfig& config,
                                           InputHandler& handler) override;
  std::unique_ptr<Stream> buildOutputStream(const HostDevice& device, const StreamConfig& config,
                                            OutputHandler& handler) override;

 private:
  class VirtualStream;
  friend class VirtualStream;

  void failIfArmed(Step step) const;
  // A running stream whose callback would still be called.
  static bool delivering(const VirtualStream* stream);
  HostDevice describe(unsigned id) const;

  Clock m_clock = std::chrono::steady_clock::now;
  std::vector<Device> m_devices;
  std::optional<unsigned> m_defaultInput;
  std::optional<unsigned> m_defaultOutput;
  std::map<Step, std::string> m_failures;
  VirtualStream* m_input = nullptr;
  VirtualStream* m_output = nullptr;
  int m_outputStreamsBuilt = 0;
  std::vector<unsigned char> m_rawInput;
  std::vector<unsigned char> m_rawOutput;
};

std::size_t bytesPerSample(SampleFormat format);

}  // namespace ludara::audio
