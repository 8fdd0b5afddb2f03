/*
 * Runs the command-line tool named by LUDARA_ANALYZE as a child process on WAV files built in
 * memory, then checks its exit status, its error text and the JSON events it prints one per line.
 * A signal is turned into bytes by wavBytes, stored by writeFile, handed to analyze, and the
 * captured output is parsed line by line. The memory test uses footprint instead, which starts the
 * tool without a shell so that the measured usage is its own. Temporary names contain the process
 * id, which keeps parallel test processes apart; tests in one process must remove their files
 * themselves.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "core/bridge/json.h"

namespace ludara::audio {
namespace {

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// The command goes through a shell and the arguments are spliced in unquoted, so spaces separate
// options and an empty string runs the tool with no arguments. A pipe from popen carries only
// standard output, so errors are redirected to a file that is read once the child has finished.
ToolRun analyze(const std::string& arguments) {
  const auto errFile = std::filesystem::temp_directory_path() / ("ludara-analyze-err-" + std::to_string(getpid()));
  const std::string command = std::string(LUDARA_ANALYZE) + " " + arguments + " 2>" + errFile.string();
  FILE* pipe = popen(command.c_str(), "r");
  ToolRun run{};
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  // Anything but a normal exit becomes -1, which matches neither the 0 nor the 1 that the tests
  // expect.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  std::filesystem::remove(errFile);
  return run;
}

// Both helpers copy the value's bytes in host order, which gives the little-endian fields WAV
// requires when the host is little-endian.
void put16(std::string& s, std::uint16_t v) { s.append(reinterpret_cast<const char*>(&v), 2); }
void put32(std::string& s, std::uint32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }

// A WAV file with the signal on the first channel and silence on the others.
std::string wavBytes(const std::vector<float>& signal, unsigned rate, unsigned channels, bool isFloat) {
  const unsigned width = isFloat ? 4 : 2;
  std::string data;
  for (float s : signal) {
    for (unsigned c = 0; c < channels; ++c) {
      const float v = c == 0 ? s : 0.0f;
      if (isFloat) {
        data.append(reinterpret_cast<const char*>(&v), 4);
      } else {
        // Rounds to the nearest step, so 0.4 becomes 13107. The cast through int16_t keeps the
        // two's complement bits of negative samples.
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(v * 32767))));
      }
    }
  }
  std::string out = "RIFF";
  // The RIFF size leaves out its own eight leading bytes: the header is 44 bytes, hence 36 plus
  // the data.
  put32(out, static_cast<std::uint32_t>(36 + data.size()));
  out += "WAVEfmt ";
  put32(out, 16);
  // WAV format tag 3 means IEEE float and 1 means integer PCM.
  put16(out, isFloat ? 3 : 1);
  put16(out, static_cast<std::uint16_t>(channels));
  put32(out, rate);
  // Bytes per second: 44100 Hz, two channels and 16 bits give 176400. The arithmetic is unsigned,
  // so the huge rates used for the rejection cases wrap without undefined behaviour.
  put32(out, rate * channels * width);
  put16(out, static_cast<std::uint16_t>(channels * width));
  put16(out, static_cast<std::uint16_t>(8 * width));
  out += "data";
  put32(out, static_cast<std::uint32_t>(data.size()));
  return out + data;
}

// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is returned. The caller has to remove it.
std::string writeFile(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::vector<float> sine440(double seconds, unsigned rate) {
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 440 * i / rate));
  return out;
}

// There are 24 steps to the octave with index 138 at 440 Hz, so index 120 is 18 steps lower, about
// 261.63 Hz.
double hertz(int qIndex) { return 440.0 * std::pow(2.0, (qIndex - 138) / 24.0); }

// Plays 13 neighbouring quarter tones separated by silence, and sorts the reported pitches back to
// their notes by time stamp alone. Both sample formats and a stereo file take the same path.
TEST(AnalyzeTool, QuarterToneScaleGivesItsNotes) {
  struct Case {
    const char* name;
    unsigned rate;
    unsigned channels;
    bool isFloat;
  };
  const Case cases[] = {{"float 48 kHz mono", 48000, 1, true}, {"16-bit 44.1 kHz stereo", 44100, 2, false}};
  const std::vector<int> scale = {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132};
  constexpr double kNote = 0.25, kGap = 0.05;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> signal;
    for (int q : scale) {
      const auto sounding = static_cast<std::size_t>(kNote * c.rate);
      for (std::size_t i = 0; i < sounding; ++i) {
        signal.push_back(static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * hertz(q) * i / c.rate)));
      }
      // The zeros appended here separate the notes, so that each one starts with an attack of its
      // own.
      signal.resize(signal.size() + static_cast<std::size_t>(kGap * c.rate), 0.0f);
    }
    const std::string path = writeFile("scale.wav", wavBytes(signal, c.rate, c.channels, c.isFloat));
    const ToolRun run = analyze(path);
    std::filesystem::remove(path);
    ASSERT_EQ(run.status, 0) << run.err;

    std::vector<std::vector<double>> heard(scale.size());
    int onsets = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const Json event = Json::parse(line);
      const Json& p = event["payload"];
      if (event["event"] == "audio://onset") ++onsets;
      if (event["event"] != "audio://pitch-frame" || p["f0"].is_null()) continue;
      const double t = p["t"].get<double>();
      // A note and its gap take 0.30 s together. A frame at 0.70 s therefore belongs to note 2,
      // 0.10 s after its start.
      const auto note = static_cast<std::size_t>(t / (kNote + kGap));
      const double into = t - note * (kNote + kGap);
      // Keeps only frames from 0.08 to 0.22 s into a note, away from its attack and from the gap
      // after it. The index check comes first because a late frame could otherwise index past the
      // end.
      if (note < scale.size() && into > 0.08 && into < kNote - 0.03) heard[note].push_back(p["f0"].get<double>());
    }
    for (std::size_t i = 0; i < scale.size(); ++i) {
      SCOPED_TRACE(scale[i]);
      ASSERT_FALSE(heard[i].empty());
      std::sort(heard[i].begin(), heard[i].end());
      // The median lets a few stray frames pass without moving the result. The assertion above
      // guarantees that the index is valid.
      const double f0 = heard[i][heard[i].size() / 2];
      // The logarithm turns the frequency ratio into cents. Neighbouring notes are 50 cents apart,
      // so a tolerance of 3 cannot accept the wrong one.
      EXPECT_NEAR(1200 * std::log2(f0 / hertz(scale[i])), 0.0, 3.0);
    }
    EXPECT_EQ(onsets, static_cast<int>(scale.size()));
  }
}

TEST(AnalyzeTool, OptionsReachTheAnalysis) {
  std::vector<float> signal(48000);
  for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = static_cast<float>(0.4 * std::sin(2 * std::numbers::pi * 220 * i / 48000));
  const std::string path = writeFile("a220.wav", wavBytes(signal, 48000, 1, true));
  const ToolRun plain = analyze(path);
  const ToolRun narrowed = analyze("--min-hz 300 --max-hz 900 --latency-ms 120 " + path);
  std::filesystem::remove(path);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(narrowed.status, 0);
  // Both runs read the same samples, so their first lines describe the same window and their times
  // differ only by the latency option.
  const Json first = Json::parse(plain.out.substr(0, plain.out.find('\n')));
  const Json shifted = Json::parse(narrowed.out.substr(0, narrowed.out.find('\n')));
  EXPECT_NEAR(first["payload"]["f0"].get<double>(), 220.0, 0.05);
  EXPECT_TRUE(shifted["payload"]["f0"].is_null());  // 220 Hz is below the range
  EXPECT_NEAR(first["payload"]["t"].get<double>() - shifted["payload"]["t"].get<double>(), 0.12, 1e-12);
}

TEST(AnalyzeTool, BadFilesGiveOneLineAndFail) {
  const std::string text = writeFile("notes.txt", "these are not samples\n");
  const std::string eightBit = writeFile("8bit.wav", [] {
    std::string w = wavBytes(std::vector<float>(100, 0.0f), 8000, 1, false);
    // The bits-per-sample field sits at byte 34: 12 bytes of RIFF header, 8 of chunk header and 14
    // into the format fields.
    w[34] = 8;  // bits per sample
    return w;
  }());
  const std::vector<float> tone = sine440(0.1, 48000);
  const std::string good = writeFile("good.wav", wavBytes(tone, 48000, 1, true));
  // Cutting at 36 bytes keeps the RIFF header and the whole format chunk but drops the data chunk.
  // The next file has a data chunk of length zero.
  const std::string noData = writeFile("nodata.wav", wavBytes(tone, 48000, 1, true).substr(0, 36));
  const std::string emptyData = writeFile("emptydata.wav", wavBytes({}, 48000, 1, true));
  std::vector<std::string> written = {text, eightBit, good, noData, emptyData};
  // Writes the tone with the given rate in its header and registers the file for removal. It
  // returns a copy of the path, so later growth of the vector does not matter.
  const auto atRate = [&](unsigned rate) {
    written.push_back(writeFile(std::to_string(rate) + ".wav", wavBytes(tone, rate, 1, false)));
    return written.back();
  };
  struct Case {
    std::string arguments;
    std::string message;
  };
  // The rates 7999 and 384001 lie one step outside the supported range. The value "low" is paired
  // with a file that is not a WAV, so the option error must appear instead of the file error. 1e39
  // is finite as a double but exceeds the largest float, about 3.4e38.
  const Case cases[] = {
      {"/nonexistent/take.wav", "cannot open /nonexistent/take.wav"},
      {text, "is not a WAV file"},
      {eightBit, "only 16-bit PCM and 32-bit float"},
      {"", "no file given"},
      {"--min-hz low " + text, "not a number"},
      {atRate(4294967295u), "a sample rate of 4294967295 Hz; only 8000 to 384000 Hz are supported"},
      {atRate(100000000), "a sample rate of 100000000 Hz"},
      {atRate(384001), "a sample rate of 384001 Hz"},
      {atRate(7999), "a sample rate of 7999 Hz"},
      {atRate(100), "a sample rate of 100 Hz"},
      {noData, "has no audio data"},
      {emptyData, "has no audio data"},
      {"--latency-ms nan " + good, "the value of --latency-ms is not a finite number: nan"},
      {"--min-hz nan " + good, "the value of --min-hz is not a finite number"},
      {"--max-hz inf " + good, "the value of --max-hz is not a finite number"},
      {"--onset-floor nan " + good, "the value of --onset-floor is not a finite number"},
      {"--onset-sensitivity -nan " + good, "the value of --onset-sensitivity is not a finite number"},
      {"--onset-floor 1e39 " + good, "the value of --onset-floor is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = analyze(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty());
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Counting newlines proves that the message is exactly one terminated line, with no usage text
    // or second error after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
  }
  for (const std::string& path : written) std::filesystem::remove(path);
}

TEST(AnalyzeTool, RatesAtTheEdgesLoseNoSamples) {
  for (const unsigned rate : {8000u, 384000u}) {
    SCOPED_TRACE(rate);
    // One full window of 2048 samples plus 40 hops of 512 gives 41 frames, so losing even the last
    // sample would lower the count.
    const std::size_t samples = 2048 + 40 * 512;
    std::vector<float> tone = sine440(1.0, rate);
    // At 8000 Hz this pads the one-second tone with silence; at 384000 Hz it cuts it short.
    tone.resize(samples);
    const std::string path = writeFile("edge.wav", wavBytes(tone, rate, 1, false));
    const ToolRun run = analyze(path);
    std::filesystem::remove(path);
    ASSERT_EQ(run.status, 0) << run.err;
    std::size_t frames = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
      const Json event = Json::parse(line);
      if (event["event"] == "audio://pitch-frame") ++frames;
    }
    EXPECT_EQ(frames, 41u);
  }
}

// The tool's own peak resident memory, in bytes, and the number of lines it wrote.
struct Footprint {
  int status;
  long lines;
  long peakBytes;
};

// Sends the tool's output to a file, so the parent has no pipe to drain while it waits. The status
// stays -1 if the spawn or the wait fails.
Footprint footprint(const std::string& path) {
  const auto outFile = std::filesystem::temp_directory_path() / ("ludara-analyze-out-" + std::to_string(getpid()));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // The argument array needs writable character pointers, so both strings are copied into locals
  // that outlive the spawn call.
  std::string tool = LUDARA_ANALYZE;
  std::string file = path;
  char* argv[] = {tool.data(), file.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  Footprint got{-1, 0, 0};
  int status = 0;
  rusage usage{};
  if (spawned == 0 && wait4(pid, &status, 0, &usage) == pid) {
    got.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Linux reports the peak resident size in kilobytes.
    got.peakBytes = usage.ru_maxrss * 1024L;
  }
  std::ifstream out(outFile);
  got.lines = std::count(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>(), '\n');
  std::filesystem::remove(outFile);
  return got;
}

TEST(AnalyzeTool, StreamsALongFileInMemoryThatDoesNotGrowWithIt) {
  // 256 MB of eight-channel silence (sparse, so quick to make), about three minutes at 48 kHz.
  constexpr unsigned kChannels = 8;
  constexpr std::uint32_t kDataBytes = 256u << 20;
  std::string header = wavBytes({}, 48000, kChannels, true);
  // The header was built for empty data, so its last four bytes are the data length; they are
  // replaced with the real size.
  header.replace(header.size() - 4, 4, std::string(reinterpret_cast<const char*>(&kDataBytes), 4));
  const std::string path = writeFile("long.wav", header);
  // Growing the file fills it with zero bytes, which read as 0.0 in 32-bit float.
  std::filesystem::resize_file(path, header.size() + kDataBytes);
  const Footprint run = footprint(path);
  std::filesystem::remove(path);
  ASSERT_EQ(run.status, 0);
  const std::size_t frames = kDataBytes / (4 * kChannels);
  // 268435456 bytes make 8388608 frames of 32 bytes, hence 16381 lines. Equality also means that
  // silence yields no onset lines.
  EXPECT_EQ(run.lines, static_cast<long>((frames - 2048) / 512 + 1));  // every sample analysed
  // Reading the file whole would take more than all of it; streaming takes a few megabytes.
  EXPECT_LT(run.peakBytes, static_cast<long>(kDataBytes / 4));
}

}  // namespace
}  // namespace ludara::audio
