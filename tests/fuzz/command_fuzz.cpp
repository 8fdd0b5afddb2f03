// The command boundary: one message from the page, read as the page channel reads it and
// dispatched to the audio commands, with each argument reader behind a probe command of its own.
// Nothing may crash, every outcome must be writable back to the page, an invocation is answered
// once, and every message that reaches the audio thread's queue holds its clamped ranges.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <variant>

#include "core/audio/devices/virtual_host.h"
#include "core/audio/engine/bridge_commands.h"
#include "core/audio/engine/command_queue.h"
#include "core/bridge/dispatcher.h"
#include "core/bridge/json_limits.h"
#include "tests/fuzz/fuzz_check.h"

namespace ludara {
namespace {

using fuzz::expect;

bool within(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Every argument reader, each answering what it read.
void addProbes(Dispatcher& d) {
  d.add("probe_text", [](const Args& a) { return Json(a.text("v")); });
  d.add("probe_optional_text", [](const Args& a) {
    const auto v = a.optionalText("v");
    return v ? Json(*v) : Json(nullptr);
  });
  d.add("probe_int32", [](const Args& a) { return Json(a.int32("v")); });
  d.add("probe_uint32", [](const Args& a) { return Json(a.uint32("v")); });
  d.add("probe_float32", [](const Args& a) { return Json(a.float32("v")); });
  d.add("probe_float64", [](const Args& a) { return Json(a.float64("v")); });
  d.add("probe_json", [](const Args& a) { return a.json("v"); });
  d.add("probe_melody_notes", [](const Args& a) {
    Json out = Json::array();
    for (const MelodyNoteArg& n : a.melodyNotes("v", 64)) out.push_back({n.qIndex, n.atMillis, n.millis});
    return out;
  });
  d.add("probe_quality", [](const Args& a) {
    const Quality q = a.quality("v");
    return Json::array({q.luminance, q.handScale, q.detectionRate, q.fps});
  });
  d.add("probe_mic_quality", [](const Args& a) {
    const MicQuality q = a.micQuality("v");
    return Json::array({q.snrDb, q.dropoutRate, q.medianConf, q.silentShare});
  });
}

void checkPosted(const audio::AudioCommand& command) {
  using namespace audio;
  if (const auto* m = std::get_if<StartMetronome>(&command)) {
    expect(within(m->bpm, 40, 208) && m->beatsPerBar >= 1, "start_metronome out of its ranges");
  } else if (const auto* m = std::get_if<PlayTone>(&command)) {
    expect(within(m->millis, 20, 4000), "play_tone length out of range");
  } else if (const auto* m = std::get_if<PlayMelody>(&command)) {
    for (const MelodyNoteArg& n : m->notes) expect(within(n.millis, 20, 4000), "melody note length out of range");
  } else if (const auto* m = std::get_if<SetReferencePitch>(&command)) {
    expect(within(m->hz, 415, 465), "reference pitch out of range");
  } else if (const auto* m = std::get_if<SetLatency>(&command)) {
    expect(within(m->millis, 0, 500), "latency out of range");
  } else if (const auto* m = std::get_if<SetInstrument>(&command)) {
    expect(m->onsetFloor >= 1 && m->onsetSensitivity >= 1 && !std::isnan(m->minHz) && !std::isnan(m->maxHz),
           "instrument settings out of range");
  }
}

struct Boundary {
  WorkerPool pool{1};
  Dispatcher dispatcher{pool};
  std::shared_ptr<audio::CommandQueue> queue = std::make_shared<audio::CommandQueue>();
  audio::EngineHandle engine;

  Boundary() {
    engine.connect(queue);
    audio::registerAudioCommands(dispatcher, engine, std::make_shared<audio::VirtualHost>());
    addProbes(dispatcher);
  }
};

void checkOutcome(const Outcome& outcome) {
  if (outcome.ok) {
    (void)outcome.value.dump();  // the page channel writes it out; it must not throw
  } else {
    expect(!outcome.rejection.empty(), "a rejection without a text");
  }
}

}  // namespace
}  // namespace ludara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ludara;
  using fuzz::expect;
  static Boundary boundary;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = readCommandMessage(text);
  if (const auto* refusal = std::get_if<std::string>(&read)) {
    expect(!refusal->empty(), "a refusal without a text");
    return 0;
  }
  const CommandMessage& message = std::get<CommandMessage>(read);
  int answers = 0;
  const bool later = message.command == "list_input_devices";
  boundary.dispatcher.dispatch(message.command, message.args, [&answers, later](Outcome outcome) {
    checkOutcome(outcome);
    if (!later) ++answers;
  });
  expect(later || answers == 1, "a quick command answered other than once");
  std::optional<audio::AudioCommand> posted;
  while (boundary.queue->poll(posted) == audio::CommandQueue::Poll::Message) checkPosted(*posted);
  return 0;
}
