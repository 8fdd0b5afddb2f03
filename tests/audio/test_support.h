#pragma once
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/engine/audio_engine.h"
#include "core/audio/engine/event_payloads.h"
#include "core/audio/devices/virtual_host.h"
#include "core/bridge/json.h"

namespace ludara::audio::testing {

struct Event {
  std::string name;
  Json payload;
  std::string text;
};

// Keeps every event; safe to fill from the audio thread while a test reads.
class RecordingSink : public EventSink {
 public:
  void emit(std::string_view name, std::string payloadJson) override {
    const std::lock_guard lock(m_mutex);
    m_events.push_back(Event{std::string(name), Json::parse(payloadJson), std::move(payloadJson)});
  }
  std::vector<Event> take() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_events, {});
  }
  // Only the events called `name`; the others are dropped.
  std::vector<Event> take(std::string_view name) {
    std::vector<Event> kept;
    for (Event& e : take()) {
      if (e.name == name) kept.push_back(std::move(e));
    }
    return kept;
  }
  // The payloads of the events called `name`.
  std::vector<Json> payloads(std::string_view name) {
    std::vector<Json> out;
    for (Event& e : take(name)) out.push_back(std::move(e.payload));
    return out;
  }

 private:
  std::mutex m_mutex;
  std::vector<Event> m_events;
};

// Callbacks are stamped in whole nanoseconds, so times follow the frame count to this much.
inline constexpr double kStampPrecision = 1e-6;

// A clock that moves only when the test says so.
struct ManualClock {
  SteadyTime now{};
  void advance(double seconds) {
    now += std::chrono::duration_cast<SteadyTime::duration>(std::chrono::duration<double>(seconds));
  }
  Clock clock() {
    return [this] { return now; };
  }
};

inline StreamConfig config(unsigned rate, unsigned channels, SampleFormat format, std::string name = "f32") {
  return StreamConfig{rate, channels, format, std::move(name)};
}

inline VirtualHost::Device microphone(std::string name, unsigned rate = 48000,
                                      SampleFormat format = SampleFormat::F32, unsigned channels = 1) {
  return VirtualHost::Device{std::move(name), config(rate, channels, format), std::nullopt};
}

inline VirtualHost::Device speaker(std::string name, unsigned rate = 48000, SampleFormat format = SampleFormat::F32,
                                   unsigned channels = 2) {
  return VirtualHost::Device{std::move(name), std::nullopt, config(rate, channels, format)};
}

inline std::vector<float> sine(double hz, double amplitude, std::size_t n, double sr = 48000.0,
                               std::size_t start = 0) {
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    out[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(start + i) / sr));
  }
  return out;
}

// An engine on a virtual host with a manual clock, driven from the test thread.
struct Rig {
  std::shared_ptr<VirtualHost> host = std::make_shared<VirtualHost>();
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
  ManualClock time;
  std::unique_ptr<AudioEngine> engine;

  void start() {
    host->setClock(time.clock());
    engine = std::make_unique<AudioEngine>(host, sink, time.clock());
  }
  // Delivers samples in hops of 512 and lets the engine analyse after each.
  void feed(const std::vector<float>& samples) {
    for (std::size_t at = 0; at < samples.size(); at += 512) {
      const std::size_t n = std::min<std::size_t>(512, samples.size() - at);
      host->deliver(std::span<const float>(samples.data() + at, n));
      engine->work();
    }
  }
};

// A stream that calls back from a thread of its own every 5 ms, as a real device does, until it is
// destroyed. The step gets the stream so that it can raise the stream's fault.
class ThreadedStream : public Stream {
 public:
  explicit ThreadedStream(std::function<void(Stream&)> step) : m_step(std::move(step)) {}
  ~ThreadedStream() override {
    m_running = false;
    if (m_thread.joinable()) m_thread.join();
  }
  void start() override {
    m_running = true;
    m_thread = std::thread([this] {
      while (m_running) {
        m_step(*this);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
  }

 private:
  std::function<void(Stream&)> m_step;
  std::atomic<bool> m_running{false};
  std::thread m_thread;
};

}  // namespace ludara::audio::testing
