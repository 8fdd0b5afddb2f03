#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/bridge/args.h"

namespace ludara::audio {

// The messages from the command handlers to the audio thread; the variant index is the
// message number the UI protocol documents, so the order matters.
struct StartListening {
  std::optional<std::string> device;
};
struct StopListening {};
struct StartMetronome {
  float bpm = 0;
  std::uint32_t beatsPerBar = 1;
  std::uint32_t countInBars = 0;
};
struct StopMetronome {};
struct PlayTone {
  std::int32_t qIndex = 0;
  std::uint32_t millis = 0;
};
struct PlayMelody {
  std::vector<MelodyNoteArg> notes;
};
struct StopMelody {};
struct SetReferencePitch {
  float hz = 0;
};
struct SetInstrument {
  float minHz = 0, maxHz = 0, onsetFloor = 0, onsetSensitivity = 0;
};
struct SetLatency {
  double millis = 0;
};
struct MeasureLatency {};

using AudioCommand = std::variant<StartListening, StopListening, StartMetronome, StopMetronome, PlayTone,
                                  PlayMelody, StopMelody, SetReferencePitch, SetInstrument, SetLatency,
                                  MeasureLatency>;

}  // namespace ludara::audio
