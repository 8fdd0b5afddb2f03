#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ludara::server {

// The four framing numbers the camera mirror measures; none where the application could not
// write a number.
struct FramingNumbers {
  std::optional<double> luminance;
  std::optional<double> handScale;
  std::optional<double> detectionRate;
  std::optional<double> fps;
};

struct MicNumbers {
  std::optional<double> snrDb;
  std::optional<double> dropoutRate;
  std::optional<double> medianConf;
  std::optional<double> silentShare;
};

// What the service answers: a cause from the application's list and a line in Arabic. A cause
// is `confident` only when the numbers alone decide it; otherwise it is "unknown" and the line
// says what the numbers do show.
struct Diagnosis {
  bool confident = false;
  std::string cause;
  std::string sawAr;
};

Diagnosis diagnoseFraming(const FramingNumbers& numbers);
Diagnosis diagnoseMicrophone(const MicNumbers& numbers);

nlohmann::json diagnosisJson(const Diagnosis& d);

// True for bytes that open and close as a JPEG image (start-of-image marker followed by another
// marker, end-of-image marker last). The picture itself is never decoded.
bool looksLikeJpeg(std::string_view bytes);

}  // namespace ludara::server
