// A running stream that its device layer gives up (the device unplugged, the sound server gone):
// the engine closes it, prints its error once, reports the loss once and opens the output again
// on the next need.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::microphone;
using testing::Rig;
using testing::speaker;

// Expected as the messageAr of each loss status, compared exactly.
const char* const kLost = "انقطع الاتصال بجهاز الصوت — تحقّق من إعدادات الصوت";

// The status expected after a loss, with the flags saying what still runs. The sample rate stays 0
// and the device name null even when listening goes on, and these tests collect the status before
// feeding any samples.
Json lossStatus(bool listening, bool metronome) {
  return Json{{"listening", listening},
              {"metronome", metronome},
              {"sampleRate", 0.0f},
              {"deviceName", nullptr},
              {"messageAr", kLost}};
}

// A final newline adds no empty entry, so "a\n" gives one line and an empty capture gives none.
// That lets a case list exactly the errors it expects.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A rig listening on "Mic" with the metronome running on "Speakers", events so far dropped.
void listenAndPlay(Rig& rig) {
  rig.host->addDevice(microphone("Mic"));
  rig.host->addDevice(speaker("Speakers"));
  rig.start();
  rig.engine->handle(StartListening{std::nullopt});
  rig.engine->handle(StartMetronome{120, 4, 0});
  // Drops the statuses of the setup, so that later counts start at the loss.
  rig.sink->take();
}

// Each case fails streams on a fresh rig, then lets a further second pass. Exactly one status must
// come out, and the engine's open streams must agree with its flags.
TEST(StreamLoss, ClosesTheLostStreamsAndReportsOnce) {
  const std::string write = "RtApiPulse::callbackEvent: audio write error, Connection terminated.";
  const std::string read = "RtApiPulse::callbackEvent: audio read error, Connection terminated.";
  struct Case {
    const char* name;
    std::function<void(Rig&)> lose;  // fails streams and drives the engine until the report
    Json status;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {"the server goes: both streams fail at once, each error once of many",
       [&](Rig& rig) {
         // The engine runs once after 2000 failures, yet one line per stream is expected. The
         // input's line comes first although the output failed first, so the order within one pass
         // doesn't follow the order of failure.
         for (int i = 0; i < 1000; ++i) {
           rig.host->failStream(false, write);
           rig.host->failStream(true, read);
         }
         rig.engine->work();
       },
       lossStatus(false, false), {"input stream error: " + read, "output stream error: " + write}},
      {"the output fails first, the microphone 60 ms later",
       [&](Rig& rig) {
         // The first loss is held back while the other stream may still fail. At 60 ms there is no
         // status yet, so the later microphone loss ends up in the same report with both flags
         // false.
         rig.host->failStream(false, write);
         rig.engine->work();
         rig.time.advance(0.06);
         rig.engine->work();
         EXPECT_TRUE(rig.sink->take(kStatusEvent).empty()) << "reported before the microphone was lost";
         rig.host->failStream(true, read);
         rig.engine->work();
       },
       lossStatus(false, false), {"output stream error: " + write, "input stream error: " + read}},
      {"only the microphone is unplugged: the metronome plays on",
       [&](Rig& rig) {
         // The wait applies to a lost input too: nothing is reported at 50 ms. The clock then
         // moves on to 110 ms, and the status must show the metronome still running.
         rig.host->failStream(true, "No such device");
         rig.engine->work();
         rig.time.advance(0.05);
         rig.engine->work();
         EXPECT_TRUE(rig.sink->take(kStatusEvent).empty()) << "reported before the output had its chance";
         rig.time.advance(0.06);
         rig.engine->work();
       },
       lossStatus(false, true), {"input stream error: No such device"}},
      {"only the output is lost: listening goes on",
       [&](Rig& rig) {
         // Here 200 ms go by before the engine first looks at the failure, and two passes follow
         // at the same instant. However the wait is measured, one status must remain the total.
         rig.host->failStream(false, "No such device");
         rig.time.advance(0.2);
         rig.engine->work();
         rig.engine->work();
       },
       lossStatus(true, false), {"output stream error: No such device"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Set up before stderr is captured, so the comparison covers just what is printed from the
    // loss on.
    listenAndPlay(rig);
    ::testing::internal::CaptureStderr();
    c.lose(rig);
    // Gives a repeated report time to appear; it would make the count below 2.
    rig.time.advance(1.0);
    rig.engine->work();
    // Taking the statuses also empties the sink, so pitch frames found later can only come from
    // the samples fed next.
    const auto statuses = rig.sink->payloads(kStatusEvent);
    // Eight hops of 512 samples, each followed by an engine pass. Stderr is still captured, so an
    // error printed again here would fail the case as well.
    rig.feed(testing::sine(440, 0.5, 4096));
    EXPECT_EQ(lines(::testing::internal::GetCapturedStderr()), c.printed);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0], c.status);
    const bool listening = c.status["listening"].get<bool>();
    EXPECT_EQ(rig.engine->listening(), listening);
    EXPECT_EQ(rig.engine->outputOpen(), c.status["metronome"].get<bool>());
    EXPECT_EQ(rig.sink->take(kPitchFrameEvent).empty(), !listening) << "pitch frames after the loss";
  }
}

// A command that arrives while a loss is still held back makes the engine report the loss first,
// then carry out the command. Otherwise the command's status could hide the loss or come before
// it.
TEST(StreamLoss, ACommandFollowsTheLossItArrivesAfter) {
  struct Case {
    const char* name;
    AudioCommand command;
    std::vector<Json> statuses;
  };
  // The command's own status has a null message: the loss text isn't repeated once it has been
  // reported.
  const Json stopped{{"listening", false}, {"metronome", false}, {"sampleRate", 0.0f},
                     {"deviceName", nullptr}, {"messageAr", nullptr}};
  // The loss status is the same in each case, since it describes the state before the command.
  // Stopping the metronome that the loss already ended still yields a status, while setting the
  // latency adds none.
  const Case cases[] = {
      {"stop_listening", StopListening{}, {lossStatus(true, false), stopped}},
      {"stop_metronome", StopMetronome{}, {lossStatus(true, false), Json{{"listening", true},
                                                                         {"metronome", false},
                                                                         {"sampleRate", 0.0f},
                                                                         {"deviceName", nullptr},
                                                                         {"messageAr", nullptr}}}},
      {"set_latency", SetLatency{10}, {lossStatus(true, false)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    listenAndPlay(rig);
    ::testing::internal::CaptureStderr();
    rig.host->failStream(false, "gone");
    // The clock stands still, so one pass notices the failure without ending the wait for a second
    // one.
    rig.engine->work();
    rig.engine->handle(c.command);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.sink->payloads(kStatusEvent), c.statuses);
  }
}

TEST(StreamLoss, TheOutputOpensAgainOnTheNextNeedOnceTheServerIsBack) {
  Rig rig;
  listenAndPlay(rig);
  ::testing::internal::CaptureStderr();
  rig.host->failStream(true, "gone");
  rig.host->failStream(false, "gone");
  rig.engine->work();
  ::testing::internal::GetCapturedStderr();
  rig.sink->take();

  // While the server is away, a tone is dropped and the metronome says why.
  rig.host->failAt(VirtualHost::Step::BuildOutput, "Connection refused");
  // Both this tone and the metronome below try to open the output and fail, but the two together
  // yield a single status.
  rig.engine->handle(PlayTone{138, 200});
  EXPECT_FALSE(rig.engine->outputOpen());
  rig.engine->handle(StartMetronome{120, 4, 0});
  const auto refused = rig.sink->payloads(kStatusEvent);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["messageAr"], "تعذّر فتح مخرج الصوت: Connection refused");

  rig.host->clearFailures();
  rig.engine->handle(PlayTone{138, 200});
  ASSERT_TRUE(rig.engine->outputOpen());
  // One stream from the setup and one from this tone. The two refused attempts failed at the build
  // step and don't count.
  EXPECT_EQ(rig.host->outputStreamsBuilt(), 2);
  float peak = 0;
  // 4800 frames are 100 ms, half of the tone. Hearing it shows that the new stream is really fed,
  // not just marked open.
  for (const float s : rig.host->renderOutput(4800)) peak = std::max(peak, std::abs(s));
  EXPECT_GT(peak, 0.1f);

  rig.engine->handle(StartListening{std::nullopt});
  EXPECT_TRUE(rig.engine->listening());
  rig.feed(testing::sine(440, 0.5, 4096));
  EXPECT_FALSE(rig.sink->take(kPitchFrameEvent).empty());
}

// Later errors don't replace the first, and a text over 256 bytes is shortened without leaving
// half a UTF-8 letter at its end.
TEST(StreamFault, KeepsTheFirstErrorWhole) {
  struct Case {
    const char* name;
    std::vector<std::string> raised;
    std::string kept;
  };
  const std::string longAscii(300, 'x');
  // 127 two-byte letters and one more: the cut at 256 bytes would split the last letter.
  std::string longArabic = "x";
  // The leading "x" puts every letter at an odd offset. The last starts at 1 + 2 · 127 = 255 and
  // ends in byte 256, so keeping 256 bytes would keep half of it; 255 is the longest whole text.
  for (int i = 0; i < 128; ++i) longArabic += "ع";
  const Case cases[] = {
      {"nothing raised", {}, ""},
      {"one error", {"Connection terminated"}, "Connection terminated"},
      {"the first of several", {"first", "second", "third"}, "first"},
      {"too long: cut to the buffer", {longAscii}, std::string(256, 'x')},
      {"too long: cut before a split letter", {longArabic}, longArabic.substr(0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamFault fault;
    for (const std::string& text : c.raised) fault.raise(text);
    EXPECT_EQ(fault.raised(), !c.raised.empty());
    EXPECT_EQ(fault.text(), c.kept);
  }
}

}  // namespace
}  // namespace ludara::audio
