#pragma once
#include <memory>

#include "core/audio/devices/audio_host.h"
#include "core/audio/engine/messages.h"
#include "core/bridge/event_sink.h"

namespace ludara::audio {

class CommandQueue;

// The sending end of the audio thread's queue, held as the shell's shared state. A default
// handle has no engine: posts are dropped. Destroying the handle lets the audio thread end.
class EngineHandle {
 public:
  EngineHandle() = default;
  ~EngineHandle();
  EngineHandle(const EngineHandle&) = delete;
  EngineHandle& operator=(const EngineHandle&) = delete;

  void post(AudioCommand command) const;
  bool connected() const { return m_queue != nullptr; }
  // Takes the sending end unless one is already held; returns whether it was taken.
  bool connect(std::shared_ptr<CommandQueue> queue);

 private:
  std::shared_ptr<CommandQueue> m_queue;
};

// Spawns the audio thread "ludara-audio" (ends the process if it cannot) and registers its queue
// in `handle`; if `handle` already has a sender, the new one is discarded and its thread ends.
void startEngine(EngineHandle& handle, std::shared_ptr<AudioHost> host, std::shared_ptr<EventSink> events);

}  // namespace ludara::audio
