#pragma once
#include <deque>
#include <mutex>
#include <optional>

#include "core/audio/engine/messages.h"

namespace ludara::audio {

// The unbounded multi-producer queue from the command handlers to the audio thread. The audio
// thread only polls it; a lock is fine here because neither side is a real-time callback.
class CommandQueue {
 public:
  enum class Poll { Message, Empty, Closed };

  // Dropped without notice once the receiver has gone.
  void post(AudioCommand command);
  // Called when the last sender goes: the receiver leaves its loop once the queue is drained.
  void closeSending();
  // Called when the audio thread ends: later posts are dropped.
  void closeReceiving();

  Poll poll(std::optional<AudioCommand>& out);

 private:
  std::mutex m_mutex;
  std::deque<AudioCommand> m_messages;
  bool m_sendingClosed = false;
  bool m_receivingClosed = false;
};

}  // namespace ludara::audio
