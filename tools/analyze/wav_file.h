#pragma once
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace ludara::analyze {

class WavError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The sample rates the analysis accepts. Below the lowest, two seconds of capture would not
// hold one block of the tool; above the highest, the capture buffers grow with a rate that no
// recording has.
inline constexpr unsigned kLowestRate = 8000;
inline constexpr unsigned kHighestRate = 384000;

struct WavFormat {
  unsigned sampleRate = 0;
  unsigned channels = 0;
  bool isFloat = false;  // 32-bit float; otherwise 16-bit signed PCM
  std::size_t frameBytes() const { return channels * (isFloat ? 4u : 2u); }
};

// Streams the samples of a RIFF/WAVE file with 16-bit PCM or 32-bit float samples, so memory
// stays the same whatever the file's length. The constructor reads the header and throws
// WavError with a one-line reason when the file cannot be analysed.
class WavReader {
 public:
  explicit WavReader(const std::string& path);

  const WavFormat& format() const { return m_format; }
  // Reads up to `frames` whole frames, still interleaved and in the file's format, into `out`;
  // answers how many, 0 at the end of the samples. Throws WavError when reading fails.
  std::size_t read(unsigned char* out, std::size_t frames);

 private:
  void readHeader();
  // Reads the fields of a format chunk of `available` bytes into m_format, `format` and `bits`.
  void readFormatChunk(std::uint64_t available, std::uint16_t& format, unsigned& bits);
  // Throws unless the format is one the analysis accepts; sets isFloat.
  void checkFormat(std::uint16_t format, unsigned bits);

  std::string m_path;
  std::ifstream m_in;
  WavFormat m_format;
  std::uint64_t m_framesLeft = 0;
};

}  // namespace ludara::analyze
