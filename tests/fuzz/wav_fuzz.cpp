// The WAV reader of ludara-analyze on hostile files: it answers a format the analysis accepts or
// refuses with a WavError, and never reads more frames than the file holds.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_check.h"
#include "tools/analyze/wav_file.h"

namespace {

// The reader opens files by path: one file per process in the temporary folder, written afresh
// for each input.
const std::string& scratchPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("ludara-wav-fuzz-" + std::to_string(getpid()) + ".wav")).string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ludara::analyze;
  using ludara::fuzz::expect;
  {
    std::ofstream out(scratchPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    WavReader wav(scratchPath());
    const WavFormat& format = wav.format();
    expect(format.sampleRate >= kLowestRate && format.sampleRate <= kHighestRate, "sample rate out of range");
    expect(format.channels >= 1, "no channels");
    // The smallest header before the samples: RIFF, the format chunk and the data chunk's head.
    constexpr std::size_t kLeastHeader = 12 + 8 + 16 + 8;
    const std::size_t most = size > kLeastHeader ? (size - kLeastHeader) / format.frameBytes() : 0;
    std::vector<unsigned char> buffer(7 * format.frameBytes());
    std::size_t frames = 0;
    while (const std::size_t n = wav.read(buffer.data(), 7)) {
      expect(n <= 7, "more frames than asked for");
      frames += n;
    }
    expect(frames >= 1 && frames <= most, "more frames than the file holds");
  } catch (const WavError& e) {
    expect(*e.what() != '\0', "a refusal without a reason");
  }
  return 0;
}
