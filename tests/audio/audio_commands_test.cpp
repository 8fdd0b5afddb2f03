/*
 * Sends JSON commands through a Dispatcher and inspects the typed messages that the registered
 * handlers leave on a CommandQueue. No engine consumes the queue here, so the tests see just what
 * would reach one. A call goes through invoke, which waits for the outcome, and Fixture's posted()
 * then drains the queue, so each check starts from an empty one. Between them the tests separate
 * values that are clamped, values that are refused and commands that answer without posting.
 */
#include <gtest/gtest.h>

#include <future>

#include "core/audio/engine/command_queue.h"
#include "core/audio/engine/bridge_commands.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

// Blocks until the callback has delivered the outcome, which also keeps the captured promise alive
// for it. A command that never answers would hang the test instead of failing it.
Outcome invoke(const Dispatcher& d, const std::string& name, const Json& args) {
  std::promise<Outcome> done;
  d.dispatch(name, args, [&](Outcome o) { done.set_value(std::move(o)); });
  return done.get_future().get();
}

// Member order matters: the dispatcher is built on the pool, so the pool must be constructed
// before it and destroyed after it.
struct Fixture {
  WorkerPool pool{1};
  Dispatcher dispatcher{pool};
  std::shared_ptr<CommandQueue> queue = std::make_shared<CommandQueue>();
  EngineHandle handle;
  std::shared_ptr<VirtualHost> host = std::make_shared<VirtualHost>();

  Fixture() {
    handle.connect(queue);
    registerAudioCommands(dispatcher, handle, host);
  }
  // Takes messages until the queue reports something other than a message, and so leaves it empty.
  // Call it after invoke has returned, or a handler may not have posted yet.
  std::vector<AudioCommand> posted() {
    std::vector<AudioCommand> all;
    std::optional<AudioCommand> m;
    while (queue->poll(m) == CommandQueue::Poll::Message) all.push_back(*m);
    return all;
  }
};

// Numbers outside a musical range are accepted and moved to the nearest limit, in contrast to the
// refusals tested further down.
TEST(AudioCommands, ClampAtTheBoundaryAndPostOneMessage) {
  struct Case {
    const char* command;
    const char* args;
    // std::get throws when the message holds another type, so the checks verify the kind of
    // message as well as its values.
    std::function<void(const AudioCommand&)> check;
  };
  // The limits shown are 20 to 4000 ms for a tone, 40 to 208 bpm, 415 to 465 Hz for the reference
  // and 0 to 500 ms for latency. Not everything is clamped: a negative qIndex and a 10 to 20 Hz
  // instrument range pass unchanged. A missing device and a null one both give an empty optional.
  // Commands without fields are recognised by their position in the variant, so reordering its
  // alternatives breaks those checks.
  const Case cases[] = {
      {"play_tone", R"({"qIndex":138,"millis":5})",
       [](const AudioCommand& c) { EXPECT_EQ(std::get<PlayTone>(c).millis, 20u); }},
      {"play_tone", R"({"qIndex":-7,"millis":10000})",
       [](const AudioCommand& c) {
         EXPECT_EQ(std::get<PlayTone>(c).qIndex, -7);
         EXPECT_EQ(std::get<PlayTone>(c).millis, 4000u);
       }},
      {"start_metronome", R"({"bpm":300,"beatsPerBar":0,"countInBars":3})",
       [](const AudioCommand& c) {
         const auto& m = std::get<StartMetronome>(c);
         EXPECT_EQ(m.bpm, 208.0f);
         EXPECT_EQ(m.beatsPerBar, 1u);
         EXPECT_EQ(m.countInBars, 3u);
       }},
      {"start_metronome", R"({"bpm":20,"beatsPerBar":4,"countInBars":0})",
       [](const AudioCommand& c) { EXPECT_EQ(std::get<StartMetronome>(c).bpm, 40.0f); }},
      {"set_reference_pitch", R"({"hz":400})",
       [](const AudioCommand& c) { EXPECT_EQ(std::get<SetReferencePitch>(c).hz, 415.0f); }},
      {"set_reference_pitch", R"({"hz":500})",
       [](const AudioCommand& c) { EXPECT_EQ(std::get<SetReferencePitch>(c).hz, 465.0f); }},
      {"set_latency", R"({"millis":-20})",
       [](const AudioCommand& c) { EXPECT_EQ(std::get<SetLatency>(c).millis, 0.0); }},
      {"set_latency", R"({"millis":900})",
       [](const AudioCommand& c) { EXPECT_EQ(std::get<SetLatency>(c).millis, 500.0); }},
      {"set_instrument", R"({"minHz":10,"maxHz":20,"onsetFloor":0.2,"onsetSensitivity":-3})",
       [](const AudioCommand& c) {
         const auto& m = std::get<SetInstrument>(c);
         EXPECT_EQ(m.minHz, 10.0f);
         EXPECT_EQ(m.maxHz, 20.0f);
         EXPECT_EQ(m.onsetFloor, 1.0f);
         EXPECT_EQ(m.onsetSensitivity, 1.0f);
       }},
      {"set_instrument", R"({"minHz":55,"maxHz":1200,"onsetFloor":0.5,"onsetSensitivity":2.5})",
       [](const AudioCommand& c) {
         EXPECT_EQ(std::get<SetInstrument>(c).onsetFloor, 1.0f);
         EXPECT_EQ(std::get<SetInstrument>(c).onsetSensitivity, 2.5f);
       }},
      {"play_melody", R"({"notes":[{"qIndex":120,"atMillis":0,"millis":5},[138,500,9000]]})",
       [](const AudioCommand& c) {
         // A note may be an object or an array in the order qIndex, atMillis, millis. Lengths are
         // clamped per note: 5 becomes 20 and 9000 becomes 4000, while the start time 500 is kept.
         const auto& notes = std::get<PlayMelody>(c).notes;
         ASSERT_EQ(notes.size(), 2u);
         EXPECT_EQ(notes[0].millis, 20u);
         EXPECT_EQ(notes[1].qIndex, 138);
         EXPECT_EQ(notes[1].atMillis, 500u);
         EXPECT_EQ(notes[1].millis, 4000u);
       }},
      {"play_melody", R"({"notes":[]})",
       [](const AudioCommand& c) { EXPECT_TRUE(std::get<PlayMelody>(c).notes.empty()); }},
      {"start_listening", R"({})",
       [](const AudioCommand& c) { EXPECT_FALSE(std::get<StartListening>(c).device); }},
      {"start_listening", R"({"device":null})",
       [](const AudioCommand& c) { EXPECT_FALSE(std::get<StartListening>(c).device); }},
      {"start_listening", R"({"device":"USB Mic"})",
       [](const AudioCommand& c) { EXPECT_EQ(std::get<StartListening>(c).device, "USB Mic"); }},
      {"stop_listening", "{}", [](const AudioCommand& c) { EXPECT_EQ(c.index(), 1u); }},
      {"stop_metronome", "{}", [](const AudioCommand& c) { EXPECT_EQ(c.index(), 3u); }},
      {"stop_melody", "{}", [](const AudioCommand& c) { EXPECT_EQ(c.index(), 6u); }},
      {"measure_latency", "{}", [](const AudioCommand& c) { EXPECT_EQ(c.index(), 10u); }},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    const Outcome outcome = invoke(f.dispatcher, c.command, Json::parse(c.args));
    ASSERT_TRUE(outcome.ok) << outcome.rejection;
    EXPECT_TRUE(outcome.value.is_null());
    const auto posted = f.posted();
    // Exactly one message must be posted; the assertion also protects the index below.
    ASSERT_EQ(posted.size(), 1u);
    c.check(posted[0]);
  }
}

TEST(AudioCommands, RejectBadArgumentsWithoutPosting) {
  // Covers a fraction where a whole number is needed, missing fields, a negative count and a null.
  // A beatsPerBar of -1 is refused here, although 0 is accepted and raised to 1 in the clamping
  // test.
  const std::pair<const char*, const char*> cases[] = {
      {"play_tone", R"({"qIndex":138,"millis":20.5})"},
      {"play_tone", R"({"millis":200})"},
      {"start_metronome", R"({"bpm":120,"beatsPerBar":-1,"countInBars":0})"},
      {"set_instrument", R"({"minHz":55,"maxHz":1200,"onsetFloor":40})"},
      {"play_melody", R"({"notes":[{"qIndex":120,"millis":200}]})"},
      {"set_latency", R"({"millis":null})"},
  };
  Fixture f;
  for (const auto& [command, args] : cases) {
    SCOPED_TRACE(std::string(command) + " " + args);
    EXPECT_FALSE(invoke(f.dispatcher, command, Json::parse(args)).ok);
    // Bad arguments must be found before anything is posted, or an engine would act on a command
    // whose caller was told it had failed.
    EXPECT_TRUE(f.posted().empty());
  }
}

TEST(AudioCommands, RefuseAMetronomeBeyondItsBoundsNamingThem) {
  struct Case {
    const char* args;
    const char* refusal;  // null when accepted
  };
  // Unlike the tempo, these two counts are refused above their limits, which are themselves
  // accepted: 8 bars and 32 beats. The values 2147483648 and 4294967295 sit at the edges of 32-bit
  // integers, and the message must quote them unchanged, which a wrapped or narrowed number would
  // not do.
  const Case cases[] = {
      {R"({"bpm":120,"beatsPerBar":4,"countInBars":8})", nullptr},
      {R"({"bpm":120,"beatsPerBar":32,"countInBars":0})", nullptr},
      {R"({"bpm":120,"beatsPerBar":4,"countInBars":9})",
       "invalid argument `countInBars` for command `start_metronome`: the number 9 is outside 0 to 8"},
      {R"({"bpm":120,"beatsPerBar":4,"countInBars":2147483648})",
       "invalid argument `countInBars` for command `start_metronome`: the number 2147483648 is outside 0 to 8"},
      {R"({"bpm":120,"beatsPerBar":4294967295,"countInBars":1})",
       "invalid argument `beatsPerBar` for command `start_metronome`: the number 4294967295 is outside 0 to 32"},
  };
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome outcome = invoke(f.dispatcher, "start_metronome", Json::parse(c.args));
    EXPECT_EQ(outcome.ok, c.refusal == nullptr);
    // An accepted command leaves the rejection text empty.
    EXPECT_EQ(outcome.rejection, c.refusal ? c.refusal : "");
    EXPECT_EQ(f.posted().size(), c.refusal ? 0u : 1u);
  }
}

TEST(AudioCommands, RefuseAMelodyLongerThanTheBoundBeforeReadingItsNotes) {
  struct Case {
    std::size_t notes;
    bool accepted;
  };
  // 4096 notes are the most allowed, and 4097 is the first length refused.
  const Case cases[] = {{4096, true}, {4097, false}, {1000000, false}};
  Fixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notes);
    // Every note after the first is malformed: a refusal must come from the length alone.
    Json notes = Json::array({Json::array({138, 0, 100})});
    // One note is already in the array, so adding one fewer than the wanted count gives exactly
    // that length.
    notes.insert(notes.end(), c.notes - 1, c.accepted ? Json::array({138, 0, 100}) : Json("x"));
    const Outcome outcome = invoke(f.dispatcher, "play_melody", Json{{"notes", std::move(notes)}});
    EXPECT_EQ(outcome.ok, c.accepted) << outcome.rejection;
    EXPECT_EQ(f.posted().size(), c.accepted ? 1u : 0u);
    if (!c.accepted) {
      EXPECT_EQ(outcome.rejection, "invalid argument `notes` for command `play_melody`: expected at most 4096 "
                                   "notes, got " + std::to_string(c.notes));
    }
  }
}

// The handle is never connected to a queue. The command must still succeed with null, so a caller
// sees no error when no engine is running.
TEST(AudioCommands, AnswerNullWithoutAnEngine) {
  WorkerPool pool(1);
  Dispatcher d(pool);
  EngineHandle none;
  registerAudioCommands(d, none, std::make_shared<VirtualHost>());
  const Outcome outcome = invoke(d, "play_tone", Json::parse(R"({"qIndex":138,"millis":200})"));
  EXPECT_TRUE(outcome.ok);
  EXPECT_TRUE(outcome.value.is_null());
}

TEST(AudioCommands, ListInputDevicesKeepsNamedInputsInOrder) {
  using testing::microphone;
  using testing::speaker;
  Fixture f;
  EXPECT_EQ(invoke(f.dispatcher, "list_input_devices", Json::object()).value, Json::array());
  f.host->addDevice(speaker("Speakers"));
  EXPECT_EQ(invoke(f.dispatcher, "list_input_devices", Json::object()).value, Json::array());
  f.host->addDevice(microphone("USB Mic"));
  // This device has no name, so it must be left out without disturbing the order of those around
  // it.
  f.host->addDevice(VirtualHost::Device{std::nullopt, testing::config(48000, 1, SampleFormat::F32), std::nullopt});
  f.host->addDevice(microphone("Built-in"));
  EXPECT_EQ(invoke(f.dispatcher, "list_input_devices", Json::object()).value, Json::parse(R"(["USB Mic","Built-in"])"));
  // A host that fails to list its devices gives an empty array rather than an error.
  f.host->failAt(VirtualHost::Step::List, "busy");
  EXPECT_EQ(invoke(f.dispatcher, "list_input_devices", Json::object()).value, Json::array());
  // Listing is answered from the host directly and must put nothing on the engine's queue.
  EXPECT_TRUE(f.posted().empty());
}

}  // namespace
}  // namespace ludara::audio
