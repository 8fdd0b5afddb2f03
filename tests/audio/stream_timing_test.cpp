// Tick and frame times against the monotonic truth, on a virtual world whose devices stall, start
// late, drift apart and are reopened. Each device calls back when a real one would (with a little
// scheduling jitter); the truth of every played and captured frame is known, so the engine's
// event times can be checked one by one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::microphone;
using testing::Rig;

constexpr std::size_t kBlock = 256;
constexpr double kOutputLatency = 0.03;
constexpr double kJitter = 0.001;  // each callback is up to this much late
constexpr double kTolerance = 0.002;
// Events this close after a disturbance are not held to the tolerance.
constexpr double kSettle = 0.05;

struct Stall {
  double at;
  double seconds;
};

struct Scenario {
  const char* name;
  unsigned rate;       // nominal, both devices
  double outputPpm;    // how far each device's true rate is off its nominal one
  double inputPpm;
  double seconds;      // simulated time
  std::vector<Stall> outputStalls;
  double firstInputDelay = 0;  // from the input's start to its first captured sample
  std::optional<double> reopenInputAt;
};

SteadyTime at(double seconds) {
  return SteadyTime{} + std::chrono::duration_cast<SteadyTime::duration>(std::chrono::duration<double>(seconds));
}

struct Errors {
  double worstTick = 0;
  double worstFrame = 0;
  double lastTick = NAN;
  double lastFrame = NAN;
  int ticks = 0;
  int frames = 0;
};

class World {
 public:
  explicit World(const Scenario& s)
      : m_s(s), m_outRate(s.rate * (1 + s.outputPpm * 1e-6)), m_inRate(s.rate * (1 + s.inputPpm * 1e-6)) {
    m_rig.host->addDevice(microphone("Mic", s.rate));
    m_rig.host->addDevice(
        VirtualHost::Device{"Out", std::nullopt, testing::config(s.rate, 1, SampleFormat::F32), kOutputLatency});
    m_rig.start();
  }

  Errors run() {
    m_rig.time.now = at(0.2);
    m_rig.engine->handle(StartMetronome{60, 4, 0});
    m_outNext = 0.2;
    m_rig.time.now = at(0.3);
    openInput(0.3);
    while (std::min(m_outNext, m_inNext) < m_s.seconds) {
      if (m_s.reopenInputAt && !m_reopened && m_inNext >= *m_s.reopenInputAt) {
        m_reopened = true;
        m_rig.time.now = at(*m_s.reopenInputAt);
        m_rig.engine->handle(StopListening{});
        openInput(*m_s.reopenInputAt);
      }
      if (m_outNext <= m_inNext) {
        outputCallback();
      } else {
        inputCallback();
      }
      m_rig.engine->work();
      check();
    }
    return m_errors;
  }

 private:
  double jitter() {
    m_seed = m_seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return kJitter * static_cast<double>(m_seed >> 11) / 9007199254740992.0;
  }

  void openInput(double when) {
    m_rig.engine->handle(StartListening{std::nullopt});
    m_q0 = when + m_s.firstInputDelay;
    m_captured = 0;
    m_inNext = m_q0 + kBlock / m_inRate;
    m_disturbances.push_back(m_q0);
  }

  void outputCallback() {
    for (const Stall& stall : m_s.outputStalls) {
      if (m_outNext >= stall.at && m_outNext < stall.at + stall.seconds) {
        m_outNext = stall.at + stall.seconds;
        m_disturbances.push_back(m_outNext);
      }
    }
    m_rig.time.now = at(m_outNext);
    m_blockStarts.push_back(m_outNext);
    m_rig.host->renderOutput(kBlock, at(m_outNext + jitter()));
    m_outNext += kBlock / m_outRate;
  }

  void inputCallback() {
    m_rig.time.now = at(m_inNext);
    const std::vector<float> silence(kBlock, 0.0f);
    m_rig.host->deliver(silence, at(m_inNext + jitter()));
    m_captured += kBlock;
    m_inNext = m_q0 + static_cast<double>(m_captured + kBlock) / m_inRate;
  }

  bool settled(double truth) const {
    for (const double d : m_disturbances) {
      if (truth >= d && truth < d + kSettle) return false;
    }
    return true;
  }

  void check() {
    for (const testing::Event& e : m_rig.sink->take()) {
      if (e.name == kMetronomeTickEvent) {
        // 60 bpm: one beat per nominal second of frames, the first on frame 0.
        const std::uint64_t frame = static_cast<std::uint64_t>(m_errors.ticks++) * m_s.rate;
        const double truth = m_blockStarts.at(frame / kBlock) + kOutputLatency +
                             static_cast<double>(frame % kBlock) / m_outRate;
        record(e.payload["t"].get<double>() - truth, truth, m_errors.worstTick, m_errors.lastTick);
      } else if (e.name == kPitchFrameEvent) {
        // Silence keeps the base window: the centre of frame j is sample 512·j + 1024. Each is
        // taken for the nearest frame, so a frame lost anywhere cannot shift the count; an error
        // above the tolerance still shows, short of a whole hop.
        const double t = e.payload["t"].get<double>();
        const double j = std::max(0.0, std::round(((t - m_q0) * m_inRate - 1024.0) / 512.0));
        const double truth = m_q0 + (512.0 * j + 1024.0) / m_inRate;
        ++m_errors.frames;
        record(t - truth, truth, m_errors.worstFrame, m_errors.lastFrame);
      }
    }
  }

  void record(double error, double truth, double& worst, double& last) {
    last = error;
    if (settled(truth)) worst = std::max(worst, std::abs(error));
  }

  Scenario m_s;
  double m_outRate;
  double m_inRate;
  Rig m_rig;
  Errors m_errors;
  std::vector<double> m_blockStarts;  // truth of each output callback
  std::vector<double> m_disturbances;
  double m_outNext = 0;
  double m_inNext = 0;
  double m_q0 = 0;  // truth of the current input stream's first sample
  std::uint64_t m_captured = 0;
  bool m_reopened = false;
  std::uint64_t m_seed = 42;
};

TEST(StreamTiming, TicksAndFramesStayOnTheMonotonicClock) {
  const Scenario scenarios[] = {
      {"output stalls 0.5 s three times", 48000, 0, 0, 40, {{8, 0.5}, {17, 0.5}, {29, 0.5}}, 0, std::nullopt},
      {"input's first block 0.7 s after its start", 48000, 0, 0, 20, {}, 0.7, std::nullopt},
      {"clocks 300 ppm apart for an hour", 8000, 150, -150, 3600, {}, 0, std::nullopt},
      {"input reopened mid-session", 48000, 0, 0, 30, {}, 0.05, 14.3},
      {"output consumed 0.5 % fast", 48000, 5000, 0, 30, {}, 0, std::nullopt},
      {"all at once", 44100, 5000, -300, 60, {{10, 0.5}, {20, 2.0}}, 0.7, 31.1},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    World world(s);
    const Errors errors = world.run();
    std::printf("%-45s worst tick %.3f ms, worst frame %.3f ms, last %.3f / %.3f ms (%d ticks, %d frames)\n",
                s.name, errors.worstTick * 1e3, errors.worstFrame * 1e3, errors.lastTick * 1e3,
                errors.lastFrame * 1e3, errors.ticks, errors.frames);
    EXPECT_GT(errors.ticks, 10);
    EXPECT_GT(errors.frames, 100);
    EXPECT_LE(errors.worstTick, kTolerance);
    EXPECT_LE(errors.worstFrame, kTolerance);
    EXPECT_LE(std::abs(errors.lastTick), kTolerance);
    EXPECT_LE(std::abs(errors.lastFrame), kTolerance);
  }
}

}  // namespace
}  // namespace ludara::audio
