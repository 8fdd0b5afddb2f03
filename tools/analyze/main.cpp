// ludara-analyze: runs the Core's capture and analysis path over a WAV file, as fast as the
// CPU allows, and prints the events it would send to the page.
#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/audio/engine/audio_engine.h"
#include "core/audio/engine/event_payloads.h"
#include "core/audio/devices/virtual_host.h"
#include "tools/analyze/wav_file.h"

namespace {

constexpr const char* kHelp = R"(Usage: ludara-analyze [options] FILE.wav

Runs the Core's capture and analysis path (first channel, pitch and onset detectors) over a
WAV file with 16-bit PCM or 32-bit float samples at any sample rate, and prints one JSON object
per line for every event the analysis emits, in emission order:

  {"event":"audio://pitch-frame","payload":{"t":0.021333333333333333,"f0":440.0238,"conf":0.99999,"rms":0.35355338}}
  {"event":"audio://onset","payload":{"t":0.5013333333333333,"strength":212.7}}

t is in seconds from the start of the file (minus --latency-ms); f0 is null when unvoiced.

Options:
  --min-hz HZ             lowest pitch searched (default 55; used within 30..4000)
  --max-hz HZ             highest pitch searched (default 1200; used within min+20..5000)
  --onset-floor F         least spectral flux that counts as an onset (default 40; at least 1)
  --onset-sensitivity S   multiplier of the median flux (default 1.6; at least 1)
  --latency-ms MS         subtracted from every time (default 0; used within 0..500)
  --help                  this text

A missing, unreadable or unsupported file (sample rates from 8000 to 384000 Hz are supported),
a file without audio data, or an option that is not a finite number prints one line on
standard error and exits with 1.
)";

struct Options {
  std::string path;
  float minHz = 55.0f, maxHz = 1200.0f, onsetFloor = 40.0f, onsetSensitivity = 1.6f;
  double latencyMs = 0;
};

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "ludara-analyze: %s\n", message.c_str());
  std::exit(1);
}

double number(const char* option, const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0') fail(std::string("the value of ") + option + " is not a number: " + text);
  // Every option ends up a 32-bit float in the analysis, where NaN would pass every clamp.
  if (!std::isfinite(static_cast<float>(value))) {
    fail(std::string("the value of ") + option + " is not a finite number: " + text);
  }
  return value;
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kHelp, stdout);
      std::exit(0);
    }
    const auto value = [&]() -> double {
      if (i + 1 >= argc) fail(arg + " needs a value");
      return number(arg.c_str(), argv[++i]);
    };
    if (arg == "--min-hz") {
      options.minHz = static_cast<float>(value());
    } else if (arg == "--max-hz") {
      options.maxHz = static_cast<float>(value());
    } else if (arg == "--onset-floor") {
      options.onsetFloor = static_cast<float>(value());
    } else if (arg == "--onset-sensitivity") {
      options.onsetSensitivity = static_cast<float>(value());
    } else if (arg == "--latency-ms") {
      options.latencyMs = value();
    } else if (!arg.empty() && arg[0] == '-') {
      fail("unknown option " + arg + " (see --help)");
    } else if (options.path.empty()) {
      options.path = arg;
    } else {
      fail("only one file can be analysed at a time");
    }
  }
  if (options.path.empty()) fail("no file given (see --help)");
  return options;
}

// Writes the analysis events as JSON lines; the status events of the virtual device are not
// part of the output.
class LineSink : public ludara::EventSink {
 public:
  void emit(std::string_view name, std::string payloadJson) override {
    if (name == ludara::audio::kStatusEvent) return;
    std::fputs("{\"event\":\"", stdout);
    std::fwrite(name.data(), 1, name.size(), stdout);
    std::fputs("\",\"payload\":", stdout);
    std::fputs(payloadJson.c_str(), stdout);
    std::fputs("}\n", stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace ludara::audio;
  const Options options = parse(argc, argv);
  std::optional<ludara::analyze::WavReader> wav;
  try {
    wav.emplace(options.path);
  } catch (const ludara::analyze::WavError& e) {
    fail(e.what());
  }
  const ludara::analyze::WavFormat& file = wav->format();

  auto host = std::make_shared<VirtualHost>();
  const SampleFormat format = file.isFloat ? SampleFormat::F32 : SampleFormat::I16;
  host->addDevice(VirtualHost::Device{
      "file", StreamConfig{file.sampleRate, file.channels, format, file.isFloat ? "f32" : "i16"}, std::nullopt});
  // A clock that stands still: frame times count samples from the start of the file.
  const SteadyTime origin{};
  host->setClock([origin] { return origin; });
  AudioEngine engine(host, std::make_shared<LineSink>(), [origin] { return origin; });
  engine.handle(SetInstrument{options.minHz, options.maxHz, std::max(options.onsetFloor, 1.0f),
                              std::max(options.onsetSensitivity, 1.0f)});
  engine.handle(SetLatency{std::clamp(options.latencyMs, 0.0, 500.0)});
  engine.handle(StartListening{std::nullopt});
  if (!engine.listening()) fail("the analysis could not start");

  // One hop per pass, as the live engine sees it: each pass then chooses its window afresh. A
  // file with thousands of channels is read a few frames at a time, so the buffer stays small.
  constexpr std::size_t kBlock = 512;
  constexpr std::size_t kMostBytesAtOnce = std::size_t{1} << 20;
  const std::size_t piece = std::clamp<std::size_t>(kMostBytesAtOnce / file.frameBytes(), 1, kBlock);
  std::vector<unsigned char> buffer(piece * file.frameBytes());
  std::size_t inBlock = 0;
  try {
    while (const std::size_t n = wav->read(buffer.data(), std::min(piece, kBlock - inBlock))) {
      host->deliverRaw(buffer.data(), n);
      inBlock += n;
      if (inBlock == kBlock) {
        engine.work();
        inBlock = 0;
      }
    }
  } catch (const ludara::analyze::WavError& e) {
    fail(e.what());
  }
  if (inBlock > 0) engine.work();
  std::fflush(stdout);
  return std::ferror(stdout) ? 1 : 0;
}
