#include "tools/analyze/wav_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ludara::analyze {
namespace {

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;

}  // namespace

WavFile readWav(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) throw WavError("cannot open " + path + ": it is a folder");
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) throw WavError("cannot open " + path + ": " + std::strerror(errno));
  const std::streamoff size = in.tellg();
  if (size < 0) throw WavError("cannot read " + path);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) throw WavError("cannot read " + path);
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    throw WavError(path + " is not a WAV file");
  }

  WavFile wav;
  bool haveFormat = false;
  unsigned bits = 0;
  std::uint16_t format = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    const std::size_t size = le32(chunk + 4);
    const std::size_t available = std::min(size, bytes.size() - at - 8);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (available < 16) throw WavError(path + " has a damaged format chunk");
      format = le16(chunk + 8);
      wav.channels = le16(chunk + 10);
      wav.sampleRate = le32(chunk + 12);
      bits = le16(chunk + 22);
      if (format == kExtensible && available >= 26) format = le16(chunk + 32);
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) throw WavError(path + " has its data before its format");
      wav.data.assign(chunk + 8, chunk + 8 + available);
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (!haveFormat) throw WavError(path + " has no format chunk");
  if (wav.channels == 0 || wav.sampleRate == 0) throw WavError(path + " has no channels or no sample rate");
  if (format == kPcm && bits == 16) {
    wav.isFloat = false;
  } else if (format == kFloat && bits == 32) {
    wav.isFloat = true;
  } else {
    throw WavError(path + ": only 16-bit PCM and 32-bit float WAV files are supported");
  }
  wav.data.resize(wav.frames() * wav.channels * (wav.isFloat ? 4u : 2u));
  return wav;
}

}  // namespace ludara::analyze
