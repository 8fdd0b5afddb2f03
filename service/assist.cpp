#include "service/assist.h"

namespace ludara::server {
namespace {

// The limits the camera mirror's own checks use, so the service never contradicts them.
constexpr double kLeastLuminance = 0.18;
constexpr double kSmallestHand = 0.06;
constexpr double kLargestHand = 0.45;
constexpr double kLeastDetection = 0.6;
constexpr double kLeastFps = 15;

constexpr double kLeastSnrDb = 12;
constexpr double kMostDropouts = 0.05;
constexpr double kLeastMedianConf = 0.5;
constexpr double kMostSilence = 0.9;

bool below(const std::optional<double>& v, double limit) { return v && *v < limit; }
bool above(const std::optional<double>& v, double limit) { return v && *v > limit; }

Diagnosis sure(std::string cause, std::string sawAr) {
  return {true, std::move(cause), std::move(sawAr)};
}
Diagnosis unsure(std::string sawAr) { return {false, "unknown", std::move(sawAr)}; }

}  // namespace

// Rules, first match wins. Darkness comes first because it also lowers the detection rate and,
// on many cameras, the frame rate. A hand measured too small or too large is a distance. A low
// detection rate or frame rate has several possible causes (a hand out of the frame, hidden by
// the instrument, lost in the background, a busy computer) that the numbers cannot tell apart,
// so the answer says what was measured and stays unsure.
Diagnosis diagnoseFraming(const FramingNumbers& n) {
  if (below(n.luminance, kLeastLuminance))
    return sure("dark", "الصورة معتمة: شدّة الإضاءة أقل من الحدّ الذي يحتاجه تتبّع اليدين.");
  if (n.handScale && *n.handScale > 0 && *n.handScale < kSmallestHand)
    return sure("tooFar", "اليد تظهر صغيرة جداً في الصورة.");
  if (above(n.handScale, kLargestHand))
    return sure("tooClose", "اليد تظهر كبيرة جداً وتكاد تملأ الصورة.");
  if (below(n.detectionRate, kLeastDetection))
    return unsure("اليدان لا تُكتشفان في أغلب الإطارات، والأرقام وحدها لا تبيّن السبب.");
  if (below(n.fps, kLeastFps))
    return unsure("الكاميرا تعطي إطارات قليلة في الثانية؛ قد يكون الحاسوب مشغولاً.");
  return unsure("الأرقام المرسلة ضمن الحدود، فلا تفسّر وحدها تعثّر الفحص.");
}

Diagnosis diagnoseMicrophone(const MicNumbers& n) {
  if (above(n.silentShare, kMostSilence))
    return sure("silent", "لا يصل من الميكروفون صوت يُذكر.");
  if (above(n.dropoutRate, kMostDropouts))
    return sure("dropouts", "يتقطّع الصوت الواصل من الميكروفون.");
  if (below(n.snrDb, kLeastSnrDb))
    return sure("noisy", "الضجيج مرتفع قياساً بصوت العزف.");
  if (below(n.medianConf, kLeastMedianConf))
    return unsure("النغمات لا تُلتقط بثقة، والأرقام وحدها لا تبيّن السبب.");
  return unsure("الأرقام المرسلة ضمن الحدود، فلا تفسّر وحدها تعثّر الفحص.");
}

nlohmann::json diagnosisJson(const Diagnosis& d) {
  return {{"confident", d.confident}, {"cause", d.cause}, {"saw_ar", d.sawAr}};
}

bool looksLikeJpeg(std::string_view b) {
  return b.size() >= 4 && static_cast<unsigned char>(b[0]) == 0xFF &&
         static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF &&
         static_cast<unsigned char>(b[b.size() - 2]) == 0xFF &&
         static_cast<unsigned char>(b[b.size() - 1]) == 0xD9;
}

}  // namespace ludara::server
