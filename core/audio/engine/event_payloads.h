#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ludara::audio {

inline constexpr std::string_view kPitchFrameEvent = "audio://pitch-frame";
inline constexpr std::string_view kOnsetEvent = "audio://onset";
inline constexpr std::string_view kMetronomeTickEvent = "audio://metronome-tick";
inline constexpr std::string_view kStatusEvent = "audio://status";
inline constexpr std::string_view kLatencyEvent = "audio://latency";

// Payloads written with their keys in the documented order. Floats are the shortest decimal
// that reads back as the same value (32-bit values as 32-bit); a non-finite value is null.
std::string statusPayload(bool listening, bool metronome, float sampleRate,
                          const std::optional<std::string>& deviceName,
                          const std::optional<std::string>& messageAr);
std::string pitchFramePayload(double t, std::optional<float> f0, float conf, float rms);
std::string onsetPayload(double t, float strength);
// slipMs: the largest correction, in milliseconds, either stream's clock had to make since the
// previous tick (a stall or drop-out); beyond a few blocks times around it cannot be trusted.
std::string metronomeTickPayload(double t, std::uint32_t beat, std::uint32_t bar, bool countIn, double slipMs);
std::string latencyPayload(double millis, bool ok);

}  // namespace ludara::audio
