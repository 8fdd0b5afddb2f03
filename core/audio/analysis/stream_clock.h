#pragma once
#include <cstddef>
#include <cstdint>

#include "core/audio/devices/audio_host.h"
#include "core/audio/rings/spsc_ring.h"

namespace ludara::audio {

// Where on the engine clock a stream's frames fall: time(n) = a + n·p, fitted to the monotonic
// instants at which its callbacks ran. Counting frames from the stream's start drifts: a device
// that stalls or under-runs loses the frames it never asked for, a stream may start delivering
// long after it was started, and a device's crystal runs a few hundred ppm off the monotonic
// clock. A slow delay-locked loop follows the line through callback jitter and learns the
// device's true rate (p); an offset that jumps by more than a few blocks and stays there is a
// stall, and the line is moved to it at once (a slip) instead of being crept towards.
class StreamClock {
 public:
  // lateConfirmations: observations in a row that must lie late beyond the snap distance before
  // the line moves; an output stream that calls back late has played silence, so one is enough,
  // while an input stream whose callback is late has usually only delivered late.
  StreamClock(double sampleRate, int lateConfirmations);

  // Frame `frame` of the stream happened at `seconds` on the engine clock.
  void observe(std::uint64_t frame, double seconds);

  bool started() const { return m_started; }
  // Engine seconds of frame `frame`; extrapolates beyond the last observation. Only meaningful
  // once started.
  double timeOf(double frame) const { return m_anchorTime + (frame - m_anchorFrame) * m_period; }
  // The largest slip (seconds, absolute) since the last call, then 0.
  double takeSlip();
  // Seconds per frame as learned so far.
  double period() const { return m_period; }

 private:
  void follow(double error, double frames);
  void snap(double frame, double seconds, double error);

  double m_nominal;
  int m_lateConfirmations;
  bool m_started = false;
  double m_startTime = 0;
  double m_anchorFrame = 0;
  double m_anchorTime = 0;
  double m_period;
  double m_blockSeconds = 0;
  int m_outliers = 0;  // consecutive observations beyond the snap distance, signed by side
  double m_slip = 0;
};

// One callback's instant, passed from the stream's real-time thread: frame `frame` of the stream
// belongs to the monotonic instant `at` (the first frame of an output block, the frame after
// the last of an input block).
struct BlockStamp {
  std::uint64_t frame = 0;
  SteadyTime at{};
};

// A stream's stamps on their way from its callback, and the clock fitted to them on the audio
// thread.
class StreamTiming {
 public:
  static constexpr std::size_t kStampCapacity = 64;

  StreamTiming(double sampleRate, int lateConfirmations, SteadyTime engineOrigin)
      : m_stamps(kStampCapacity), m_clock(sampleRate, lateConfirmations), m_origin(engineOrigin) {}

  // The callback's end.
  SpscRing<BlockStamp>& stamps() { return m_stamps; }
  // Audio thread: folds every waiting stamp into the clock.
  void update();
  StreamClock& clock() { return m_clock; }
  const StreamClock& clock() const { return m_clock; }

 private:
  SpscRing<BlockStamp> m_stamps;
  StreamClock m_clock;
  SteadyTime m_origin;
};

}  // namespace ludara::audio
