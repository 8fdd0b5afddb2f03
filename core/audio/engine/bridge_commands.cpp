#include <algorithm>

#include "core/audio/engine/bridge_commands.h"

namespace ludara::audio {
namespace {

constexpr std::uint32_t kMinMillis = 20;
constexpr std::uint32_t kMaxMillis = 4000;
// The output keeps 256 waiting notes and takes 320 commands at once, so a longer melody cannot
// sound whole anyway; the bound sits well above any melody a student composes, and keeps a
// hostile list from being read note by note on the main thread.
constexpr std::size_t kMaxMelodyNotes = 4096;
// Exercises count in two bars of four beats and the tools dock none; the bounds leave room for
// longer metres and count-ins, and keep a count-in from running for hours (2^31 bars would never
// end). Values beyond them are refused rather than clamped: they are mistakes, not wishes.
constexpr std::uint32_t kMaxBeatsPerBar = 32;
constexpr std::uint32_t kMaxCountInBars = 8;

std::uint32_t clampMillis(std::uint32_t millis) { return std::clamp(millis, kMinMillis, kMaxMillis); }

}  // namespace

void registerAudioCommands(Dispatcher& d, EngineHandle& handle, std::shared_ptr<AudioHost> host) {
  // Each handler posts one message and answers null; it never waits for the audio thread.
  const auto posting = [&d, &handle](std::string name, auto makeCommand) {
    d.add(std::move(name), [&handle, makeCommand](const Args& args) -> Json {
      handle.post(makeCommand(args));
      return nullptr;
    });
  };

  // The scan waits on the sound server, and on the audio thread while it opens a stream through
  // the same host: it runs on the worker pool, so the main thread never waits for it.
  d.addAsync("list_input_devices", [host](const Args&) {
    return Dispatcher::Task([host] { return Json(inputDeviceNames(*host)); });
  });
  posting("start_listening", [](const Args& a) { return StartListening{a.optionalText("device")}; });
  posting("stop_listening", [](const Args&) { return StopListening{}; });
  posting("start_metronome", [](const Args& a) {
    const float bpm = std::clamp(a.float32("bpm"), 40.0f, 208.0f);
    const std::uint32_t beatsPerBar = std::max(a.uint32Within("beatsPerBar", 0, kMaxBeatsPerBar), std::uint32_t{1});
    return StartMetronome{bpm, beatsPerBar, a.uint32Within("countInBars", 0, kMaxCountInBars)};
  });
  posting("stop_metronome", [](const Args&) { return StopMetronome{}; });
  posting("play_tone", [](const Args& a) {
    const std::int32_t qIndex = a.int32("qIndex");
    return PlayTone{qIndex, clampMillis(a.uint32("millis"))};
  });
  posting("play_melody", [](const Args& a) {
    std::vector<MelodyNoteArg> notes = a.melodyNotes("notes", kMaxMelodyNotes);
    for (MelodyNoteArg& note : notes) note.millis = clampMillis(note.millis);
    return PlayMelody{std::move(notes)};
  });
  posting("stop_melody", [](const Args&) { return StopMelody{}; });
  posting("set_reference_pitch", [](const Args& a) { return SetReferencePitch{std::clamp(a.float32("hz"), 415.0f, 465.0f)}; });
  posting("set_latency", [](const Args& a) { return SetLatency{std::clamp(a.float64("millis"), 0.0, 500.0)}; });
  posting("set_instrument", [](const Args& a) {
    SetInstrument m;
    m.minHz = a.float32("minHz");
    m.maxHz = a.float32("maxHz");
    m.onsetFloor = std::max(a.float32("onsetFloor"), 1.0f);
    m.onsetSensitivity = std::max(a.float32("onsetSensitivity"), 1.0f);
    return m;
  });
  posting("measure_latency", [](const Args&) { return MeasureLatency{}; });
}

}  // namespace ludara::audio
