/*
 * Drives the engine with commands against a VirtualHost whose devices and failures are set up by
 * the test, and checks the status events that come back. Nearly all of it runs on the calling
 * thread: a Rig gets its devices, start() comes next, handle() carries out a command at once, and
 * take() empties the sink, so a later check sees only newer events. The last test puts the engine
 * on its own thread behind an EngineHandle and therefore has to wait for its event.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/audio/engine/engine_thread.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::microphone;
using testing::Rig;
using testing::speaker;
using Step = VirtualHost::Step;

// Device and message are Json rather than strings, so a caller can pass nullptr for a JSON null or
// text for a JSON string.
Json status(bool listening, bool metronome, float sampleRate, Json device, Json message) {
  return Json{{"listening", listening},
              {"metronome", metronome},
              {"sampleRate", sampleRate},
              {"deviceName", std::move(device)},
              {"messageAr", std::move(message)}};
}

// A failed start must report exactly once, with the rate at 0, no device name and the host's own
// error text after the colon. The same engine is then asked again, which shows that a failure
// leaves nothing behind to block the next start.
TEST(Engine, StartListeningReportsEachFailureAndThenRetries) {
  struct Case {
    const char* name;
    std::function<void(VirtualHost&)> setUp;
    std::optional<std::string> device;
    const char* message;
  };
  // The rows follow the order in which an input is opened: finding the device, its configuration,
  // its format, building the stream, starting it.
  const Case cases[] = {
      {"no default input", [](VirtualHost& h) { h.addDevice(speaker("Speakers")); }, std::nullopt,
       "لم أجد ميكروفوناً — تحقّق من إعدادات الصوت"},
      {"listing fails", [](VirtualHost& h) { h.failAt(Step::List, "no bus"); }, "USB Mic",
       "تعذّر قراءة أجهزة الإدخال: no bus"},
      {"configuration fails", [](VirtualHost& h) {
         h.addDevice(microphone("Built-in"));
         h.failAt(Step::InputConfig, "busy");
       }, std::nullopt,
       "تعذّر إعداد الميكروفون: busy"},
      {"format refused",
       [](VirtualHost& h) {
         // A format of kind Other carries its name as text, and the message must quote that text.
         h.addDevice(VirtualHost::Device{"Odd", testing::config(48000, 1, SampleFormat::Other, "i24"), std::nullopt});
       },
       "Odd", "صيغة صوت غير مدعومة: i24"},
      {"build fails", [](VirtualHost& h) {
         h.addDevice(microphone("Built-in"));
         h.failAt(Step::BuildInput, "denied");
       }, std::nullopt,
       "تعذّر فتح الميكروفون: denied"},
      {"start fails", [](VirtualHost& h) {
         h.addDevice(microphone("Built-in"));
         h.failAt(Step::StartInput, "gone");
       }, std::nullopt,
       "تعذّر تشغيل الميكروفون: gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    c.setUp(*rig.host);
    rig.start();
    rig.engine->handle(StartListening{c.device});
    auto events = rig.sink->take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "audio://status");
    EXPECT_EQ(events[0].payload, status(false, false, 0, nullptr, c.message));
    EXPECT_FALSE(rig.engine->listening());

    rig.host->clearFailures();
    // The new microphone is made the default explicitly, since most rows have already added one
    // that would otherwise be chosen. Its 44100 Hz differs from the 48000 Hz of the earlier
    // devices, so the status proves which one was opened.
    rig.host->setDefaultInput(rig.host->addDevice(microphone("Mic", 44100)));
    rig.engine->handle(StartListening{std::nullopt});
    events = rig.sink->take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].payload, status(true, false, 44100, "Mic", nullptr));
  }
}

// Device ids count from 0 in the order of adding: Speakers 0, Built-in 1, USB Mic 2. The default
// input is Built-in, the first device that has an input, so a name that finds no match must end at
// id 1.
TEST(Engine, ChoosesTheNamedDeviceOrFallsBackToTheDefault) {
  struct Case {
    std::optional<std::string> device;
    unsigned expectedId;
    const char* expectedName;
  };
  const Case cases[] = {
      {std::nullopt, 1, "Built-in"},
      {"USB Mic", 2, "USB Mic"},
      {"Nobody", 1, "Built-in"},
      {"Speakers", 1, "Built-in"},  // a device without input never matches
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device.value_or("(default)"));
    Rig rig;
    rig.host->addDevice(speaker("Speakers"));
    rig.host->addDevice(microphone("Built-in"));
    rig.host->addDevice(microphone("USB Mic", 16000));
    rig.start();
    rig.engine->handle(StartListening{c.device});
    EXPECT_EQ(rig.host->inputDevice(), c.expectedId);
    EXPECT_EQ(rig.sink->take().at(0).payload["deviceName"], c.expectedName);
  }
}

// A device without a readable name still opens at its own rate; only the name in the status is
// replaced by a general word.
TEST(Engine, UnreadableDeviceNameIsMicrophone) {
  Rig rig;
  rig.host->addDevice(VirtualHost::Device{std::nullopt, testing::config(48000, 1, SampleFormat::I16), std::nullopt});
  rig.start();
  rig.engine->handle(StartListening{std::nullopt});
  EXPECT_EQ(rig.sink->take().at(0).payload, status(true, false, 48000, "ميكروفون", nullptr));
}

TEST(Engine, StartWhileListeningChangesNothingAndStopAlwaysReports) {
  Rig rig;
  rig.host->addDevice(microphone("Built-in"));
  rig.host->addDevice(microphone("USB Mic"));
  rig.start();
  rig.engine->handle(StopListening{});
  EXPECT_EQ(rig.sink->take().at(0).payload, status(false, false, 0, nullptr, nullptr));

  rig.engine->handle(StartListening{std::nullopt});
  rig.sink->take();
  // Naming the other microphone makes a switch visible: the open device must stay id 0, not become
  // 1, and no status is sent.
  rig.engine->handle(StartListening{"USB Mic"});
  EXPECT_TRUE(rig.sink->take().empty());
  EXPECT_EQ(rig.host->inputDevice(), 0u);

  rig.engine->handle(StopListening{});
  EXPECT_EQ(rig.sink->take().at(0).payload, status(false, false, 0, nullptr, nullptr));
  EXPECT_FALSE(rig.host->inputDevice());
}

// The rate in a metronome status belongs to the output, not the input: when the output fails it is
// 0 although the microphone is running at 48000 Hz. Listening stays true in each row, so trouble
// with the output must not disturb the capture.
TEST(Engine, MetronomeStatusAndOutputFailures) {
  struct Case {
    const char* name;
    std::function<void(VirtualHost&)> setUp;
    const char* message;  // null: the output opens
  };
  const Case cases[] = {
      {"opens", [](VirtualHost& h) { h.addDevice(speaker("Speakers")); }, nullptr},
      {"no output", [](VirtualHost&) {}, "لم أجد مخرج صوت"},
      {"configuration fails",
       [](VirtualHost& h) {
         h.addDevice(speaker("Speakers"));
         h.failAt(Step::OutputConfig, "busy");
       },
       "تعذّر إعداد مخرج الصوت: busy"},
      {"format refused",
       [](VirtualHost& h) {
         h.addDevice(VirtualHost::Device{"Odd", std::nullopt, testing::config(48000, 2, SampleFormat::Other, "i24")});
       },
       "صيغة صوت غير مدعومة: i24"},
      {"build fails",
       [](VirtualHost& h) {
         h.addDevice(speaker("Speakers"));
         h.failAt(Step::BuildOutput, "denied");
       },
       "تعذّر فتح مخرج الصوت: denied"},
      {"start fails",
       [](VirtualHost& h) {
         h.addDevice(speaker("Speakers"));
         h.failAt(Step::StartOutput, "gone");
       },
       "تعذّر تشغيل الصوت: gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.host->addDevice(microphone("Mic"));
    c.setUp(*rig.host);
    rig.start();
    rig.engine->handle(StartListening{std::nullopt});
    rig.sink->take();
    rig.engine->handle(PlayTone{138, 200});  // a failure here is silent
    rig.engine->handle(StartMetronome{120, 4, 0});
    const auto events = rig.sink->take();
    // One event answers for both commands. The tone tries the output first and reports nothing,
    // and its failure must not keep the metronome from trying again and reporting.
    ASSERT_EQ(events.size(), 1u);
    if (c.message) {
      EXPECT_EQ(events[0].payload, status(true, false, 0, nullptr, c.message));
      EXPECT_FALSE(rig.engine->outputOpen());
    } else {
      EXPECT_EQ(events[0].payload, status(true, true, 48000, nullptr, nullptr));
    }
    // Stopping reports even when the metronome never started, and the earlier failure message must
    // be gone from the status.
    rig.engine->handle(StopMetronome{});
    EXPECT_EQ(rig.sink->take().at(0).payload, status(true, false, 0, nullptr, nullptr));
  }
}

// Stop commands must not open an output merely to silence it. After that the metronome opens one
// stream, which has to survive a failed and then a successful start of listening, so the count
// ends at 1.
TEST(Engine, StopMetronomeWithoutOutputOpensNothing) {
  Rig rig;
  rig.host->addDevice(speaker("Speakers"));
  rig.start();
  rig.engine->handle(StopMetronome{});
  EXPECT_EQ(rig.sink->take().at(0).payload, status(false, false, 0, nullptr, nullptr));
  rig.engine->handle(StopMelody{});
  EXPECT_EQ(rig.host->outputStreamsBuilt(), 0);
  rig.engine->handle(StartMetronome{60, 1, 0});
  rig.engine->handle(StartListening{std::nullopt});
  // The sink also holds the metronome's own status here, so back() picks the later one, from the
  // failed start.
  EXPECT_EQ(rig.sink->take().back().payload,
            status(false, true, 0, nullptr, "لم أجد ميكروفوناً — تحقّق من إعدادات الصوت"));
  rig.host->addDevice(microphone("Mic"));
  rig.engine->handle(StartListening{std::nullopt});
  EXPECT_EQ(rig.sink->take().back().payload, status(true, true, 48000, "Mic", nullptr));
  EXPECT_EQ(rig.host->outputStreamsBuilt(), 1);
}

TEST(Engine, RunsOnItsOwnThreadUntilTheHandleGoes) {
  auto sink = std::make_shared<testing::RecordingSink>();
  std::vector<testing::Event> events;
  {
    // The sink is created outside this block and outlives the handle, so events sent up to the
    // handle's end can still be collected below.
    EngineHandle handle;
    startEngine(handle, std::make_shared<VirtualHost>(), sink);
    startEngine(handle, std::make_shared<VirtualHost>(), sink);  // discarded: one engine only
    handle.post(StopListening{});
    // Polls for at least 2 s (1000 rounds of 2 ms) but leaves at the first event. If none comes,
    // the test fails on the count instead of hanging.
    for (int i = 0; i < 1000 && events.empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      events = sink->take();
    }
    // Leaves time for a surplus event to arrive, which would raise the count above 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto& e : sink->take()) events.push_back(std::move(e));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, status(false, false, 0, nullptr, nullptr));
}

}  // namespace
}  // namespace ludara::audio
