/*
 * Builds each event's JSON by hand, appending keys in a fixed order; numbers and optional text go
 * through two helpers that write null where there is no value to give.
 */
#include "core/audio/engine/event_payloads.h"

#include <charconv>
#include <cmath>

#include "core/bridge/json.h"

namespace ludara::audio {
namespace {

template <typename F>
void appendNumber(std::string& out, F value) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // The shortest form of a double takes at most 24 characters, so 40 suffice and the result's
  // error code is not checked. F keeps a float a float: 0.1f is written as 0.1, whereas widened to
  // double it would be 0.10000000149011612.
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void appendText(std::string& out, const std::optional<std::string>& text) {
  if (!text) {
    out += "null";
    return;
  }
  // Json adds the quotes and escapes. Non-ASCII text stays as UTF-8, and invalid bytes become the
  // replacement character, where the default handler would throw.
  out += Json(*text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

std::string statusPayload(bool listening, bool metronome, float sampleRate,
                          const std::optional<std::string>& deviceName,
                          const std::optional<std::string>& messageAr) {
  std::string out = "{\"listening\":";
  out += listening ? "true" : "false";
  out += ",\"metronome\":";
  out += metronome ? "true" : "false";
  out += ",\"sampleRate\":";
  appendNumber(out, sampleRate);
  out += ",\"deviceName\":";
  appendText(out, deviceName);
  out += ",\"messageAr\":";
  appendText(out, messageAr);
  out += '}';
  return out;
}

std::string pitchFramePayload(double t, std::optional<float> f0, float conf, float rms) {
  std::string out = "{\"t\":";
  appendNumber(out, t);
  out += ",\"f0\":";
  if (f0) {
    appendNumber(out, *f0);
  } else {
    out += "null";
  }
  out += ",\"conf\":";
  appendNumber(out, conf);
  out += ",\"rms\":";
  appendNumber(out, rms);
  out += '}';
  return out;
}

std::string onsetPayload(double t, float strength) {
  std::string out = "{\"t\":";
  appendNumber(out, t);
  out += ",\"strength\":";
  appendNumber(out, strength);
  out += '}';
  return out;
}

std::string metronomeTickPayload(double t, std::uint32_t beat, std::uint32_t bar, bool countIn, double slipMs) {
  std::string out = "{\"t\":";
  appendNumber(out, t);
  out += ",\"beat\":" + std::to_string(beat);
  out += ",\"bar\":" + std::to_string(bar);
  out += ",\"countIn\":";
  out += countIn ? "true" : "false";
  out += ",\"slipMs\":";
  appendNumber(out, slipMs);
  out += '}';
  return out;
}

std::string latencyPayload(double millis, bool ok) {
  std::string out = "{\"millis\":";
  appendNumber(out, millis);
  out += ",\"ok\":";
  out += ok ? "true" : "false";
  out += '}';
  return out;
}

}  // namespace ludara::audio
