// Every value a real-time ring drops is counted, so that a lost event can be told from a counted
// drop.
#include <gtest/gtest.h>

#include "core/audio/rings/ring_drops.h"
#include "tests/audio/test_support.h"

namespace ludara::audio {
namespace {

using testing::microphone;
using testing::Rig;
using testing::speaker;

TEST(SpscRing, CountsEachDroppedValueIntoItsCounter) {
  SpscRing<int> own(2);
  DropCounter shared{0};
  SpscRing<int> first(2, &shared);
  SpscRing<int> second(3, &shared);
  for (int v = 0; v < 5; ++v) {
    own.push(v);
    first.push(v);
    second.push(v);
  }
  EXPECT_EQ(own.drops(), 3u);
  EXPECT_EQ(shared.load(), 3u + 2u);
  EXPECT_EQ(first.drops(), shared.load());
  int v = 0;
  ASSERT_TRUE(own.pop(v));
  EXPECT_TRUE(own.push(9));
  EXPECT_EQ(own.drops(), 3u) << "a push that fits is no drop";
}

// Offers one of the engine's rings more than it holds while its reader does not run, and says how
// many values it offered.
struct Overfill {
  const char* name;
  std::uint64_t RingDrops::*counter;
  std::uint64_t capacity;
  std::function<std::uint64_t(Rig&)> offer;
};

std::uint64_t overfillCapture(Rig& rig) {
  rig.engine->handle(StartListening{std::nullopt});
  const std::vector<float> samples(100000, 0.1f);
  rig.host->deliver(samples);
  return samples.size();
}

std::uint64_t overfillCommands(Rig& rig) {
  const std::vector<MelodyNoteArg> notes(400, MelodyNoteArg{138, 0, 20});
  rig.engine->handle(PlayMelody{notes});
  return notes.size();
}

std::uint64_t overfillTicks(Rig& rig) {
  rig.engine->handle(StartMetronome{208, 4, 0});
  const std::uint64_t perBeat = 48000 * 60 / 208;
  const std::uint64_t beats = 300;
  rig.host->renderOutput(static_cast<std::size_t>(perBeat * (beats - 1) + 1));
  return beats;
}

TEST(RingDrops, EachEngineRingCountsWhatItCouldNotHold) {
  const Overfill cases[] = {
      {"capture, 2 s at 48 kHz", &RingDrops::capture, 96000, overfillCapture},
      {"output commands", &RingDrops::outputCommands, kOutputCommandCapacity, overfillCommands},
      {"metronome ticks", &RingDrops::ticks, kTickCapacity, overfillTicks},
  };
  for (const Overfill& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.host->addDevice(microphone("Mic"));
    rig.host->addDevice(speaker("Speakers"));
    rig.start();
    const RingDrops before = ringDrops();
    const std::uint64_t offered = c.offer(rig);
    EXPECT_EQ(ringDrops().*c.counter - before.*c.counter, offered - c.capacity);
  }
}

}  // namespace
}  // namespace ludara::audio
