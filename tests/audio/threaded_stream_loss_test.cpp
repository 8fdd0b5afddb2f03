// A sound server going away under a running engine, with every party on its own thread as on a
// real platform: the streams' threads raise their faults, the audio thread closes the streams
// and reports. run_tsan.sh runs this binary under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/audio/engine/engine_thread.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

// The virtual host's devices, with streams that call back from their own thread every 5 ms until
// the server goes; then, as the real device layer does, each raises its fault from that thread and
// calls back no more. Only the audio thread calls the host.
class ServerHost : public VirtualHost {
 public:
  std::atomic<bool> serverGone{false};

  ServerHost() {
    addDevice(testing::microphone("Mic"));
    addDevice(testing::speaker("Out", 48000, SampleFormat::F32, 1));
  }
  std::unique_ptr<Stream> buildInputStream(const HostDevice&, const StreamConfig&, InputHandler& h) override {
    if (serverGone) throw HostError("Connection refused");
    return serverStream([&h] {
      float block[256] = {};
      h.onInput(block, 256, std::chrono::steady_clock::now());
    });
  }
  std::unique_ptr<Stream> buildOutputStream(const HostDevice&, const StreamConfig&, OutputHandler& h) override {
    if (serverGone) throw HostError("Connection refused");
    return serverStream([&h] {
      float block[256];
      h.onOutput(block, 256, std::chrono::steady_clock::now());
    });
  }

 private:
  std::unique_ptr<Stream> serverStream(std::function<void()> callback) {
    return std::make_unique<testing::ThreadedStream>([this, callback = std::move(callback)](Stream& stream) {
      if (serverGone) {
        stream.fault().raise("Connection terminated");
      } else {
        callback();
      }
    });
  }
};

TEST(ThreadedStreamLoss, OneReportThenTheStreamsOpenAgain) {
  auto sink = std::make_shared<testing::RecordingSink>();
  auto host = std::make_shared<ServerHost>();
  std::vector<Json> statuses;
  const auto collect = [&] {
    for (Json& s : sink->payloads(kStatusEvent)) statuses.push_back(std::move(s));
  };
  // Slow under a sanitizer on a busy machine: wait for the statuses, within a bound.
  const auto waitForStatuses = [&](std::size_t count) {
    for (int i = 0; i < 500 && statuses.size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      collect();
    }
  };
  std::string printed;
  std::size_t afterLoss = 0;
  {
    EngineHandle handle;
    startEngine(handle, host, sink);
    handle.post(StartListening{std::nullopt});
    handle.post(StartMetronome{120, 4, 0});
    waitForStatuses(2);

    ::testing::internal::CaptureStderr();
    host->serverGone = true;
    waitForStatuses(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // room for a second report
    collect();
    afterLoss = statuses.size();
    printed = ::testing::internal::GetCapturedStderr();

    host->serverGone = false;
    handle.post(StartListening{std::nullopt});
    handle.post(StartMetronome{120, 4, 0});
    waitForStatuses(afterLoss + 2);
  }
  EXPECT_EQ(afterLoss, 3u);
  ASSERT_EQ(statuses.size(), 5u);
  EXPECT_EQ(statuses[2], Json::parse(R"({"listening":false,"metronome":false,"sampleRate":0,"deviceName":null,
    "messageAr":"انقطع الاتصال بجهاز الصوت — تحقّق من إعدادات الصوت"})"));
  // One line for each stream, in whichever order their threads failed.
  EXPECT_TRUE(printed == "input stream error: Connection terminated\noutput stream error: Connection terminated\n" ||
              printed == "output stream error: Connection terminated\ninput stream error: Connection terminated\n")
      << printed;
  EXPECT_EQ(statuses[3]["listening"], true);
  EXPECT_EQ(statuses[4]["metronome"], true);
}

}  // namespace
}  // namespace ludara::audio
