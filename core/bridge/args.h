#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/bridge/json.h"

namespace ludara {

// An argument that is missing or of the wrong type. The text names the key, the command and the
// reason; it is what the page's promise is rejected with.
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct MelodyNoteArg {
  std::int32_t qIndex = 0;
  std::uint32_t atMillis = 0;
  std::uint32_t millis = 0;
};

struct Quality {
  double luminance = 0, handScale = 0, detectionRate = 0, fps = 0;
};

struct MicQuality {
  double snrDb = 0, dropoutRate = 0, medianConf = 0, silentShare = 0;
};

// Reads one invocation's arguments by key. Keys a command does not ask for are ignored.
class Args {
 public:
  Args(std::string command, const Json& object);

  std::string text(std::string_view key) const;
  // A string, null or absent.
  std::optional<std::string> optionalText(std::string_view key) const;
  std::int32_t int32(std::string_view key) const;
  std::uint32_t uint32(std::string_view key) const;
  // A uint32 that must also lie within [lo, hi]; a value outside is refused, not clamped.
  std::uint32_t uint32Within(std::string_view key, std::uint32_t lo, std::uint32_t hi) const;
  float float32(std::string_view key) const;
  double float64(std::string_view key) const;
  // Any JSON value, passed on unchanged; only absence is refused.
  Json json(std::string_view key) const;

  // A list longer than `maxNotes` is refused before any of its notes is read.
  std::vector<MelodyNoteArg> melodyNotes(std::string_view key, std::size_t maxNotes) const;
  Quality quality(std::string_view key) const;
  MicQuality micQuality(std::string_view key) const;

  const std::string& command() const { return m_command; }

 private:
  const Json& require(std::string_view key) const;
  void checkRecord(std::string_view where, const Json& record, std::size_t fieldCount) const;
  [[noreturn]] void refuse(std::string_view key, std::string_view reason) const;
  std::array<double, 4> record4(std::string_view key, const std::array<const char*, 4>& fields) const;

  std::string m_command;
  const Json& m_object;
};

}  // namespace ludara
