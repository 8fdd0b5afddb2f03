#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ludara::analyze {

class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sample data of a WAV file, still interleaved and in its own format.
struct WavFile {
  unsigned sampleRate = 0;
  unsigned channels = 0;
  bool isFloat = false;  // 32-bit float; otherwise 16-bit signed PCM
  std::vector<unsigned char> data;
  std::size_t frames() const { return data.size() / (channels * (isFloat ? 4u : 2u)); }
};

// Reads a RIFF/WAVE file with 16-bit PCM or 32-bit float samples; throws WavError with a
// one-line reason otherwise.
WavFile readWav(const std::string& path);

}  // namespace ludara::analyze
