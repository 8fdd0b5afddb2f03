#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ludara::audio {

// A failure of the device layer; its text follows the engine's Arabic message.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class SampleFormat { I16, U16, F32, Other };

struct StreamConfig {
  unsigned sampleRate = 0;
  unsigned channels = 0;
  SampleFormat format = SampleFormat::F32;
  // The platform's name for the format, shown when the format is refused.
  std::string formatName;
};

struct HostDevice {
  unsigned id = 0;
  std::optional<std::string> name;  // absent when the platform cannot tell it
  bool hasInput = false;
  bool hasOutput = false;
};

using SteadyTime = std::chrono::steady_clock::time_point;
using Clock = std::function<SteadyTime()>;

// Real-time side of a stream: called on the platform's audio thread with interleaved frames in
// the stream's format, and the monotonic instant the callback began (frame counts alone lose
// time to stalls and to device clocks; the engine maps them onto this clock). Implementations
// must neither lock nor allocate.
class InputHandler {
 public:
  virtual ~InputHandler() = default;
  virtual void onInput(const void* interleaved, std::size_t frames, SteadyTime stamp) = 0;
};

class OutputHandler {
 public:
  virtual ~OutputHandler() = default;
  virtual void onOutput(void* interleaved, std::size_t frames, SteadyTime stamp) = 0;
};

// How a running stream tells the thread that owns it that it has failed for good (its device or
// its sound server went away). The device layer raises it on the stream's own thread, which may
// neither lock nor allocate: the first error's text is copied into a fixed buffer and published
// with one atomic store, and later errors add nothing.
class StreamFault {
 public:
  void raise(std::string_view text) noexcept;
  bool raised() const noexcept { return m_state.load(std::memory_order_acquire) == kRaised; }
  // The first error's text (cut to the buffer); empty until raised.
  std::string text() const;

 private:
  static constexpr int kClear = 0;
  static constexpr int kWriting = 1;
  static constexpr int kRaised = 2;
  std::atomic<int> m_state{kClear};
  std::array<char, 256> m_text{};
  std::size_t m_length = 0;
};

// A built stream. Destroying it stops the callbacks before it returns. A stream whose fault is
// raised delivers nothing more; only a new stream can take its place.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual void start() = 0;  // throws HostError
  // Seconds from an output callback to the moment its first frame leaves the device: the
  // stream's buffering, constant while it runs. 0 for input streams.
  virtual double outputLatency() const { return 0.0; }
  StreamFault& fault() { return m_fault; }
  const StreamFault& fault() const { return m_fault; }

 private:
  StreamFault m_fault;
};

// The device layer the engine needs. Every call may throw HostError; the handler given to a
// stream must outlive it.
class AudioHost {
 public:
  virtual ~AudioHost() = default;
  virtual std::vector<HostDevice> devices() = 0;
  virtual std::optional<HostDevice> defaultInput() = 0;
  virtual std::optional<HostDevice> defaultOutput() = 0;
  virtual StreamConfig defaultInputConfig(const HostDevice& device) = 0;
  virtual StreamConfig defaultOutputConfig(const HostDevice& device) = 0;
  virtual std::unique_ptr<Stream> buildInputStream(const HostDevice& device, const StreamConfig& config,
                                                   InputHandler& handler) = 0;
  virtual std::unique_ptr<Stream> buildOutputStream(const HostDevice& device, const StreamConfig& config,
                                                    OutputHandler& handler) = 0;
};

// One line on standard error for an error reported by a running stream.
void reportStreamError(bool input, std::string_view text);

// The names of the devices that offer audio input, in the host's order; empty when the list
// cannot be read.
std::vector<std::string> inputDeviceNames(AudioHost& host);

}  // namespace ludara::audio
