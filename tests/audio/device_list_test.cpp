// The device list against a real sound server taken away and brought back: the list is the
// server's, never a copy kept from before it went. Needs run_loopback.sh's server and its control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/audio/devices/rtaudio_host.h"
#include "core/audio/devices/sound_server.h"

namespace ludara::audio {
namespace {

bool lists(AudioHost& host, const std::string& name) {
  const std::vector<std::string> names = inputDeviceNames(host);
  return std::find(names.begin(), names.end(), name) != names.end();
}

void pulse(const char* action) {
  const std::string command = std::string("\"$LUDARA_PULSE_CONTROL\" ") + action;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(DeviceList, FollowsTheSoundServerAwayAndBack) {
  if (std::getenv("LUDARA_PULSE_CONTROL") == nullptr) GTEST_SKIP() << "needs run_loopback.sh's server control";
  const std::shared_ptr<AudioHost> host = makeSystemHost();
  const std::string monitor = "Monitor of NullSink";
  EXPECT_TRUE(soundServerAnswers());
  EXPECT_TRUE(lists(*host, monitor));

  pulse("stop");
  EXPECT_FALSE(soundServerAnswers());
  EXPECT_FALSE(lists(*host, monitor)) << "the monitor of a server that is gone";
  EXPECT_FALSE(host->defaultInput() && host->defaultInput()->name == monitor);

  pulse("start");
  EXPECT_TRUE(soundServerAnswers());
  EXPECT_TRUE(lists(*host, monitor));
}

}  // namespace
}  // namespace ludara::audio
