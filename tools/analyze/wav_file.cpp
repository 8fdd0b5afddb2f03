/*
 * Walks the chunks of a RIFF/WAVE file once, on construction, to find the sample format and the
 * start of the audio, then hands out raw frames on demand. The header pass leaves the stream at
 * the first sample and a count of whole frames left; each later read continues from that position
 * and lowers that count. Failures surface as WavError, so a constructed reader has an accepted
 * format and at least one frame.
 */
#include "tools/analyze/wav_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace ludara::analyze {
namespace {

std::uint32_t le32(const unsigned char* p) {
  // Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would
  // not fit a signed int.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

constexpr std::uint16_t kPcm = 1;
constexpr std::uint16_t kFloat = 3;
constexpr std::uint16_t kExtensible = 0xFFFE;
// The part of a format chunk that is read: up to the sub-format of an extensible one.
constexpr std::size_t kFormatBytes = 26;

}  // namespace

WavReader::WavReader(const std::string& path) : m_path(path) {
  std::error_code error;
  // The error_code overload does not throw; a path that does not exist gives false here and is
  // reported by the open below.
  if (std::filesystem::is_directory(path, error)) throw WavError("cannot open " + path + ": it is a folder");
  m_in.open(path, std::ios::binary);
  if (!m_in) throw WavError("cannot open " + path + ": " + std::strerror(errno));
  readHeader();
}

void WavReader::readHeader() {
  m_in.seekg(0, std::ios::end);
  const auto fileSize = static_cast<std::uint64_t>(std::max<std::streamoff>(m_in.tellg(), 0));
  m_in.seekg(0);
  unsigned char riff[12];
  if (!m_in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    throw WavError(m_path + " is not a WAV file");
  }
  bool haveFormat = false;
  unsigned bits = 0;
  std::uint16_t format = 0;
  std::uint64_t at = 12;
  std::uint64_t dataStart = 0;
  std::uint64_t dataBytes = 0;
  bool haveData = false;
  unsigned char header[8];
  while (m_in.seekg(static_cast<std::streamoff>(at)) && m_in.read(reinterpret_cast<char*>(header), 8)) {
    const std::uint64_t size = le32(header + 4);
    // Cannot wrap: the 8 header bytes were just read, so at + 8 is within the file. A size beyond
    // the end is cut to what is there: with at = 36, 1044 bytes of file leave at most 1000.
    const std::uint64_t available = std::min(size, fileSize - at - 8);
    if (std::memcmp(header, "fmt ", 4) == 0) {
      readFormatChunk(available, format, bits);
      haveFormat = true;
    } else if (std::memcmp(header, "data", 4) == 0) {
      if (!haveFormat) throw WavError(m_path + " has its data before its format");
      dataStart = at + 8;
      dataBytes = available;
      haveData = true;
      break;
    }
    // Chunks are padded to an even length that the size field leaves out: size 5 advances by 14.
    at += 8 + size + (size & 1);
  }
  if (!haveFormat) throw WavError(m_path + " has no format chunk");
  checkFormat(format, bits);
  // Must follow checkFormat, which rules out zero channels and sets isFloat, both used by
  // frameBytes. A trailing partial frame is dropped by the division.
  m_framesLeft = dataBytes / m_format.frameBytes();
  if (!haveData || m_framesLeft == 0) throw WavError(m_path + " has no audio data");
  m_in.seekg(static_cast<std::streamoff>(dataStart));
}

void WavReader::readFormatChunk(std::uint64_t available, std::uint16_t& format, unsigned& bits) {
  unsigned char chunk[kFormatBytes] = {};
  const auto wanted = static_cast<std::streamsize>(std::min<std::uint64_t>(available, kFormatBytes));
  if (available < 16 || !m_in.read(reinterpret_cast<char*>(chunk), wanted)) {
    throw WavError(m_path + " has a damaged format chunk");
  }
  format = le16(chunk);
  m_format.channels = le16(chunk + 2);
  m_format.sampleRate = le32(chunk + 4);
  bits = le16(chunk + 14);
  // An extensible chunk holds the real code in the first two bytes of its sub-format. If too short
  // for that, it keeps kExtensible and checkFormat rejects it.
  if (format == kExtensible && available >= kFormatBytes) format = le16(chunk + 24);
}

void WavReader::checkFormat(std::uint16_t format, unsigned bits) {
  if (m_format.channels == 0 || m_format.sampleRate == 0) throw WavError(m_path + " has no channels or no sample rate");
  if (m_format.sampleRate < kLowestRate || m_format.sampleRate > kHighestRate) {
    throw WavError(m_path + " has a sample rate of " + std::to_string(m_format.sampleRate) + " Hz; only " +
                   std::to_string(kLowestRate) + " to " + std::to_string(kHighestRate) + " Hz are supported");
  }
  if (format == kPcm && bits == 16) {
    m_format.isFloat = false;
  } else if (format == kFloat && bits == 32) {
    m_format.isFloat = true;
  } else {
    throw WavError(m_path + ": only 16-bit PCM and 32-bit float WAV files are supported");
  }
}

std::size_t WavReader::read(unsigned char* out, std::size_t frames) {
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, m_framesLeft));
  if (n == 0) return 0;
  // `out` must have room for n * frameBytes() bytes. A short read throws too, before the count is
  // lowered.
  if (!m_in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n * m_format.frameBytes()))) {
    throw WavError("cannot read " + m_path);
  }
  m_framesLeft -= n;
  return n;
}

}  // namespace ludara::analyze
