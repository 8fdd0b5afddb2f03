// A long run of the audio engine on its own thread, on devices that call back at real-time pace
// from threads of their own, the output fed back into the input so that tones and melodies return
// as pitch frames. A loop of commands drives it (listening, metronome, melodies, tones, latency
// probes, instruments switched) while resident memory is sampled every second. It fails when
// memory grows after warm-up beyond a bound, or when an event is missing that no ring drop counts.
//
// Usage: engine_soak <seconds> [--warmup <seconds>] [--growth-kib <KiB>]
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/audio/engine/engine_thread.h"
#include "core/audio/engine/event_payloads.h"
#include "core/audio/rings/ring_drops.h"
#include "core/audio/rings/spsc_ring.h"
#include "core/bridge/json.h"

namespace ludara::audio {
namespace {

using Steady = std::chrono::steady_clock;
constexpr unsigned kRate = 48000;
constexpr std::size_t kBlock = 256;
constexpr std::size_t kHop = 512;
constexpr std::size_t kWindow = 2048;

// Calls `step` every kBlock frames of real time from a thread of its own, on a fixed schedule so
// that the pace does not drift with the work done, until destroyed.
class PacedStream : public Stream {
 public:
  explicit PacedStream(std::function<void()> step) : m_step(std::move(step)) {}
  ~PacedStream() override {
    m_running = false;
    if (m_thread.joinable()) m_thread.join();
  }
  void start() override {
    m_running = true;
    m_thread = std::thread([this] {
      const auto period = std::chrono::duration_cast<Steady::duration>(
          std::chrono::duration<double>(static_cast<double>(kBlock) / kRate));
      auto due = Steady::now();
      while (m_running) {
        m_step();
        due += period;
        std::this_thread::sleep_until(due);
      }
    });
  }

 private:
  std::function<void()> m_step;
  std::atomic<bool> m_running{false};
  std::thread m_thread;
};

// A microphone and a speaker, 48 kHz mono floats, the speaker wired to the microphone through a
// ring of one second. Counts the frames each input stream delivered.
class LoopbackHost : public AudioHost {
 public:
  std::vector<HostDevice> devices() override { return {mic(), speaker()}; }
  std::optional<HostDevice> defaultInput() override { return mic(); }
  std::optional<HostDevice> defaultOutput() override { return speaker(); }
  StreamConfig defaultInputConfig(const HostDevice&) override { return {kRate, 1, SampleFormat::F32, "f32"}; }
  StreamConfig defaultOutputConfig(const HostDevice&) override { return {kRate, 1, SampleFormat::F32, "f32"}; }

  std::unique_ptr<Stream> buildInputStream(const HostDevice&, const StreamConfig&, InputHandler& handler) override {
    m_inputFrames = 0;
    return std::make_unique<PacedStream>([this, &handler, fresh = true]() mutable {
      // What the speaker played while nobody listened is not heard.
      if (std::exchange(fresh, false)) m_loop.drain([](float) {});
      std::array<float, kBlock> block{};
      for (float& s : block) m_loop.pop(s);
      handler.onInput(block.data(), block.size(), Steady::now());
      m_inputFrames.fetch_add(block.size(), std::memory_order_relaxed);
    });
  }
  std::unique_ptr<Stream> buildOutputStream(const HostDevice&, const StreamConfig&, OutputHandler& handler) override {
    return std::make_unique<PacedStream>([this, &handler] {
      std::array<float, kBlock> block{};
      handler.onOutput(block.data(), block.size(), Steady::now());
      for (const float s : block) m_loop.push(s);
    });
  }

  // Frames handed to the callback of the latest input stream.
  std::uint64_t inputFrames() const { return m_inputFrames.load(std::memory_order_relaxed); }

 private:
  static HostDevice mic() { return {0, "Mic", true, false}; }
  static HostDevice speaker() { return {1, "Speaker", false, true}; }

  SpscRing<float> m_loop{kRate};
  std::atomic<std::uint64_t> m_inputFrames{0};
};

// Everything counted from the events. Written by the audio thread, read by the driver.
struct Counts {
  std::atomic<std::uint64_t> status{0}, frames{0}, voiced{0}, onsets{0}, ticks{0}, latencyOk{0}, latencyFailed{0};
  std::atomic<std::uint64_t> listeningPeriods{0}, metronomeRuns{0};
  // Frames that the samples a stream delivered should have made, less those the capture ring's
  // drops explain, and that had not come when the period was about to end.
  std::atomic<std::uint64_t> lostFrames{0};
  // Beats missing between consecutive ticks of one metronome run.
  std::atomic<std::uint64_t> missingTicks{0};
};

// Counts the events as they come, keeping nothing that grows with the run.
class SoakSink : public EventSink {
 public:
  // The pause between the beats of the run the driver is starting, in frames.
  std::atomic<std::uint64_t> framesPerBeat{0};

  SoakSink(const LoopbackHost& host, Counts& counts) : m_host(host), m_counts(counts) {}

  // Frames that the samples delivered so far in this listening period should have made and that
  // have not come yet. A window of 4096 after a low note makes up to 4 fewer than one of 2048.
  std::uint64_t framesBehind() const {
    if (!m_listening) return 0;
    const std::uint64_t dropped = ringDrops().capture - m_periodDrops;
    const std::uint64_t delivered = m_host.inputFrames();
    const std::uint64_t received = delivered > dropped ? delivered - dropped : 0;
    const std::uint64_t possible = received >= kWindow ? (received - kWindow) / kHop + 1 : 0;
    constexpr std::uint64_t kLongWindow = 4;
    const std::uint64_t made = m_periodFrames + kLongWindow;  // read after the samples: never ahead
    return possible > made ? possible - made : 0;
  }

  void emit(std::string_view name, std::string payloadJson) override {
    const Json payload = Json::parse(payloadJson);
    if (name == kPitchFrameEvent) {
      ++m_counts.frames;
      ++m_periodFrames;
      if (!payload["f0"].is_null()) ++m_counts.voiced;
    } else if (name == kOnsetEvent) {
      ++m_counts.onsets;
    } else if (name == kMetronomeTickEvent) {
      tick(payload["t"].get<double>());
    } else if (name == kLatencyEvent) {
      ++(payload["ok"].get<bool>() ? m_counts.latencyOk : m_counts.latencyFailed);
    } else if (name == kStatusEvent) {
      status(payload);
    }
  }

 private:
  void status(const Json& payload) {
    ++m_counts.status;
    const bool listening = payload["listening"].get<bool>();
    if (listening && !payload["deviceName"].is_null()) {
      m_periodFrames = 0;
      m_periodDrops = ringDrops().capture;
    } else if (!listening && m_listening) {
      ++m_counts.listeningPeriods;
    }
    m_listening = listening;
    if (payload["metronome"].get<bool>() && payload["deviceName"].is_null() && payload["sampleRate"] != 0) {
      ++m_counts.metronomeRuns;
      m_lastTick.reset();
    }
  }

  void tick(double t) {
    ++m_counts.ticks;
    const double beat = static_cast<double>(framesPerBeat.load()) / kRate;
    if (m_lastTick && beat > 0) {
      const double beats = std::round((t - *m_lastTick) / beat);
      if (beats > 1) m_counts.missingTicks += static_cast<std::uint64_t>(beats) - 1;
    }
    m_lastTick = t;
  }

  const LoopbackHost& m_host;
  Counts& m_counts;
  std::atomic<bool> m_listening{false};
  std::atomic<std::uint64_t> m_periodFrames{0};
  std::atomic<std::uint64_t> m_periodDrops{0};
  std::optional<double> m_lastTick;
};

// Resident memory in KiB, from /proc/self/statm.
std::uint64_t residentKib() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

struct Profile {
  float minHz, maxHz, onsetFloor, onsetSensitivity;
};
// The instruments' detector profiles: oud, violin, qanun, voice.
constexpr std::array<Profile, 4> kProfiles{{{55, 1200, 40, 1.6f}, {170, 3200, 46, 1.6f}, {60, 1800, 40, 1.6f},
                                            {55, 1200, 40, 1.6f}}};

// What the driver asked for that must come back one for one.
struct Expected {
  std::uint64_t status = 0;
  std::uint64_t latency = 0;
};

// Waits for the analysis to catch up with what the microphone delivered. Whatever still waits when
// listening stops is discarded by design, and on a busy machine the audio thread may be late by
// many frames at any moment; so the frames are checked here, against a moment when they must all
// have come. Those still missing after three seconds are lost.
void settle(const SoakSink& sink, Counts& counts, const std::function<void(int)>& sleep) {
  for (int waited = 0; waited < 3000; waited += 5) {
    if (sink.framesBehind() == 0) return;
    sleep(5);
  }
  counts.lostFrames += sink.framesBehind();
}

// Posts one cycle of about five seconds, sleeping between the steps; it ends with the metronome
// stopped and the engine not listening.
void cycle(unsigned k, const EngineHandle& engine, SoakSink& sink, Counts& counts, Expected& expected,
           const std::function<void(int)>& sleep) {
  const std::optional<std::string> devices[] = {std::nullopt, "Mic", "no such device"};
  engine.post(StartListening{devices[k % 3]});
  ++expected.status;
  sleep(100);
  const Profile& p = kProfiles[k % kProfiles.size()];
  engine.post(SetInstrument{p.minHz, p.maxHz, p.onsetFloor, p.onsetSensitivity});
  const auto bpm = static_cast<float>(60 + (k * 37) % 148);
  sink.framesPerBeat = static_cast<std::uint64_t>(std::floor(kRate * 60.0 / bpm));
  engine.post(StartMetronome{bpm, 2 + k % 3, k % 2});
  ++expected.status;
  sleep(300);
  std::vector<MelodyNoteArg> melody;
  for (std::uint32_t i = 0; i < 8; ++i) melody.push_back({static_cast<std::int32_t>(126 + (k + 3 * i) % 24), 200 * i, 180});
  engine.post(PlayMelody{melody});
  sleep(1800);
  engine.post(PlayTone{static_cast<std::int32_t>(130 + k % 20), 250});
  sleep(400);
  engine.post(MeasureLatency{});
  ++expected.latency;
  sleep(700);
  engine.post(SetLatency{static_cast<double>(k % 5) * 20.0});
  engine.post(SetReferencePitch{430.0f + static_cast<float>(k % 30)});
  engine.post(StopMelody{});
  sleep(300);
  engine.post(StopMetronome{});
  ++expected.status;
  sleep(1000);
  settle(sink, counts, sleep);
  engine.post(StopListening{});
  ++expected.status;
  if (k % 10 == 9) {
    // More notes than the output's command ring holds: the surplus is a counted drop.
    engine.post(PlayMelody{std::vector<MelodyNoteArg>(400, MelodyNoteArg{138, 0, 20})});
  }
  sleep(300);
}

struct Options {
  double seconds = 60;
  double warmup = -1;
  std::uint64_t growthKib = 2048;
};

std::optional<Options> parse(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Options o;
  o.seconds = std::atof(argv[1]);
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 == argc) return std::nullopt;
    const std::string flag = argv[i];
    if (flag == "--warmup") {
      o.warmup = std::atof(argv[i + 1]);
    } else if (flag == "--growth-kib") {
      o.growthKib = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      return std::nullopt;
    }
  }
  if (!(o.seconds > 0)) return std::nullopt;
  // Long enough for every allocator pool and thread stack cache to have filled once.
  if (o.warmup < 0) o.warmup = std::min(120.0, o.seconds / 4);
  return o;
}

struct Sample {
  double at;
  std::uint64_t kib;
};

// Memory over time as rows of at most `rows` buckets, each the bucket's highest sample, with a bar
// scaled from the lowest to the highest value.
void plot(const std::vector<Sample>& samples, std::size_t rows) {
  if (samples.empty()) return;
  const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end(),
                                            [](const Sample& a, const Sample& b) { return a.kib < b.kib; });
  const std::size_t per = std::max<std::size_t>(1, (samples.size() + rows - 1) / rows);
  std::printf("\nresident memory (KiB), highest per %zu s; bar from %llu to %llu KiB\n", per,
              static_cast<unsigned long long>(lo->kib), static_cast<unsigned long long>(hi->kib));
  for (std::size_t at = 0; at < samples.size(); at += per) {
    std::uint64_t top = 0;
    for (std::size_t i = at; i < std::min(samples.size(), at + per); ++i) top = std::max(top, samples[i].kib);
    const double span = static_cast<double>(std::max<std::uint64_t>(1, hi->kib - lo->kib));
    const int width = static_cast<int>(std::lround(50.0 * static_cast<double>(top - lo->kib) / span));
    std::printf("%7.0f s %8llu |%s\n", samples[at].at, static_cast<unsigned long long>(top),
                std::string(static_cast<std::size_t>(width), '#').c_str());
  }
}

int run(const Options& options) {
  auto host = std::make_shared<LoopbackHost>();
  Counts counts;
  auto sink = std::make_shared<SoakSink>(*host, counts);
  std::vector<Sample> samples;
  samples.reserve(static_cast<std::size_t>(options.seconds) + 120);
  const Steady::time_point start = Steady::now();
  const auto elapsed = [&] { return std::chrono::duration<double>(Steady::now() - start).count(); };
  auto nextSample = start;
  // Sleeps in slices, sampling memory once a second.
  const auto sleep = [&](int millis) {
    const auto until = Steady::now() + std::chrono::milliseconds(millis);
    while (Steady::now() < until) {
      if (Steady::now() >= nextSample) {
        samples.push_back({elapsed(), residentKib()});
        nextSample += std::chrono::seconds(1);
      }
      std::this_thread::sleep_until(std::min(until, nextSample));
    }
  };

  Expected expected;
  unsigned cycles = 0;
  {
    EngineHandle engine;
    startEngine(engine, host, sink);
    while (elapsed() < options.seconds) cycle(cycles++, engine, *sink, counts, expected, sleep);
    sleep(1000);  // the last latency deadline and the last events
  }
  // The audio thread ends once the handle is gone; wait for it to let go of the sink.
  for (int i = 0; i < 500 && sink.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

  const RingDrops drops = ringDrops();
  std::uint64_t baseline = 0, highest = 0;
  for (const Sample& s : samples) {
    if (s.at <= options.warmup) baseline = s.kib;
    else highest = std::max(highest, s.kib);
  }
  const std::uint64_t growth = highest > baseline ? highest - baseline : 0;

  plot(samples, 60);
  const auto u = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
  std::printf("\n%.0f s, %u cycles, %llu listening periods, %llu metronome runs\n", elapsed(), cycles,
              u(counts.listeningPeriods), u(counts.metronomeRuns));
  std::printf("events: pitch frames %llu (voiced %llu), onsets %llu, ticks %llu, status %llu of %llu, "
              "latency %llu ok + %llu failed of %llu\n",
              u(counts.frames), u(counts.voiced), u(counts.onsets), u(counts.ticks), u(counts.status),
              u(expected.status), u(counts.latencyOk), u(counts.latencyFailed), u(expected.latency));
  std::printf("ring drops: capture %llu samples, output commands %llu, ticks %llu\n", u(drops.capture),
              u(drops.outputCommands), u(drops.ticks));
  std::printf("lost beyond drops: pitch frames %llu, ticks %llu (missing %llu, tick drops %llu)\n",
              u(counts.lostFrames), u(counts.missingTicks > drops.ticks ? counts.missingTicks - drops.ticks : 0),
              u(counts.missingTicks), u(drops.ticks));
  std::printf("memory: %llu KiB at the end of warm-up (%.0f s), highest after %llu KiB, growth %llu KiB "
              "(bound %llu)\n",
              u(baseline), options.warmup, u(highest), u(growth), u(options.growthKib));

  const bool ok = growth <= options.growthKib && counts.lostFrames == 0 && counts.missingTicks <= drops.ticks &&
                  counts.status == expected.status && counts.latencyOk + counts.latencyFailed == expected.latency;
  std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace ludara::audio

int main(int argc, char** argv) {
  const auto options = ludara::audio::parse(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: engine_soak <seconds> [--warmup <seconds>] [--growth-kib <KiB>]\n");
    return 2;
  }
  return ludara::audio::run(*options);
}
