#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/audio/engine/audio_engine.h"
#include "core/audio/analysis/onset_detector.h"
#include "core/audio/analysis/pitch_detector.h"
#include "core/audio/synthesis/renderer.h"
#include "core/audio/devices/virtual_host.h"

namespace ludara::audio {
namespace {

constexpr double kRate = 48000;

// A plucked-string-like test signal: a few harmonics of a note that changes every 300 ms,
// with some noise.
std::vector<float> testSignal(std::size_t n) {
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0.0f, 0.01f);
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t note = i / 14400;
    const double hz = 110.0 * std::pow(2.0, static_cast<double>(note % 24) / 24.0 * 2.0);
    const double t = static_cast<double>(i % 14400) / kRate;
    double s = 0;
    for (int k = 1; k <= 4; ++k) s += std::sin(2 * std::numbers::pi * hz * k * t) / (k * k);
    x[i] = static_cast<float>(0.3 * s * std::exp(-2.0 * t)) + noise(random);
  }
  return x;
}

void BM_PitchDetector(benchmark::State& state) {
  const auto w = static_cast<std::size_t>(state.range(0));
  const std::vector<float> x = testSignal(w + 100 * 512);
  PitchDetector detector(clampPitchRange(55, 1200));
  std::size_t frame = 0;
  for (auto _ : state) {
    const std::span<const float> window(x.data() + (frame % 100) * 512, w);
    benchmark::DoNotOptimize(detector.detect(window, 0.1f, static_cast<float>(kRate)));
    ++frame;
  }
}
BENCHMARK(BM_PitchDetector)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// Each instruction-set variant of the difference function alone: kernel, W, τmax (873 is the
// default range at 48 kHz; the shorter searches find where the FFT evaluation starts to win).
void BM_DifferenceKernel(benchmark::State& state) {
  const auto kernel = static_cast<DifferenceKernel>(state.range(0));
  const auto w = static_cast<std::size_t>(state.range(1));
  const auto tauMax = static_cast<std::size_t>(state.range(2));
  if (!kernelRuns(kernel)) {
    state.SkipWithError("not on this processor");
    return;
  }
  std::vector<float> x = testSignal(w);
  x.resize(w + kDifferencePadding, 0.0f);
  std::vector<float> d(tauMax);
  for (auto _ : state) {
    differenceFunction(kernel, x.data(), w, tauMax, d.data());
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_DifferenceKernel)
    ->ArgsProduct({{static_cast<int>(DifferenceKernel::Portable), static_cast<int>(DifferenceKernel::Avx2),
                    static_cast<int>(DifferenceKernel::Avx512)},
                   {2048},
                   {873}})
    ->ArgsProduct({{static_cast<int>(DifferenceKernel::Avx2), static_cast<int>(DifferenceKernel::Avx512)},
                   {2048, 4096},
                   {40, 80, 160, 873}})
    ->Unit(benchmark::kMicrosecond);

// The FFT evaluation of the same difference function: W, τmax.
void BM_DifferenceByFft(benchmark::State& state) {
  const auto w = static_cast<std::size_t>(state.range(0));
  const auto tauMax = static_cast<std::size_t>(state.range(1));
  const std::vector<float> x = testSignal(w);
  std::vector<float> d(tauMax);
  Autocorrelation correlation;
  for (auto _ : state) {
    differenceByFft(correlation, x.data(), w, tauMax, d.data());
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_DifferenceByFft)->ArgsProduct({{2048, 4096}, {40, 873, 1600}})->Unit(benchmark::kMicrosecond);

// The plain one-lag-at-a-time difference function, for comparison with the detector above.
void BM_DifferencePlainLoop(benchmark::State& state) {
  const std::vector<float> x = testSignal(2048);
  std::vector<float> d(873);
  for (auto _ : state) {
    for (std::size_t tau = 1; tau < 873; ++tau) {
      float sum = 0;
      for (std::size_t j = 0; j < 2048 - 873; ++j) {
        const float diff = x[j] - x[j + tau];
        sum += diff * diff;
      }
      d[tau] = sum;
    }
    benchmark::DoNotOptimize(d.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DifferencePlainLoop)->Unit(benchmark::kMicrosecond);

void BM_OnsetDetector(benchmark::State& state) {
  const std::vector<float> x = testSignal(1024 + 100 * 512);
  OnsetDetector detector(40.0f, 1.6f);
  std::size_t frame = 0;
  for (auto _ : state) {
    const std::span<const float> window(x.data() + (frame % 100) * 512, 1024);
    benchmark::DoNotOptimize(detector.process(window, static_cast<double>(frame) * 512 / kRate));
    ++frame;
  }
}
BENCHMARK(BM_OnsetDetector)->Unit(benchmark::kMicrosecond);

class NullSink : public EventSink {
 public:
  void emit(std::string_view, std::string payload) override { benchmark::DoNotOptimize(payload.data()); }
};

// The whole capture and analysis path over one minute of audio, as ludara-analyze runs it.
void BM_AnalysisOneMinute(benchmark::State& state) {
  const std::vector<float> x = testSignal(static_cast<std::size_t>(60 * kRate));
  for (auto _ : state) {
    auto host = std::make_shared<VirtualHost>();
    host->addDevice(VirtualHost::Device{"bench", StreamConfig{48000, 1, SampleFormat::F32, "f32"}, std::nullopt});
    host->setClock([] { return SteadyTime{}; });
    AudioEngine engine(host, std::make_shared<NullSink>(), [] { return SteadyTime{}; });
    engine.handle(StartListening{std::nullopt});
    for (std::size_t at = 0; at < x.size(); at += 512) {
      host->deliverRaw(x.data() + at, std::min<std::size_t>(512, x.size() - at));
      engine.work();
    }
  }
  state.counters["realtime_x"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AnalysisOneMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

// The output callback with all eight voices sounding, per 256-frame buffer.
void BM_RendererEightVoices(benchmark::State& state) {
  SpscRing<OutputCommand> commands(kOutputCommandCapacity);
  SpscRing<SoundRecord> sounds(kTickCapacity);
  SpscRing<BlockStamp> stamps(StreamTiming::kStampCapacity);
  Renderer renderer(48000.0f, SampleFormat::F32, 2, commands, sounds, stamps);
  std::vector<float> buffer(2 * 256);
  std::size_t blocks = 0;
  for (auto _ : state) {
    // Tones of 4 s last 750 buffers; restart all eight just before they end.
    if (blocks % 700 == 0) {
      for (int v = 0; v < 8; ++v) commands.push(OutputCommand::tone(220.0f + 55.0f * v, 4000));
    }
    renderer.onOutput(buffer.data(), 256, SteadyTime{});
    stamps.drain([](const BlockStamp&) {});
    sounds.drain([](const SoundRecord&) {});
    benchmark::DoNotOptimize(buffer.data());
    ++blocks;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 256);
}
BENCHMARK(BM_RendererEightVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ludara::audio

BENCHMARK_MAIN();
