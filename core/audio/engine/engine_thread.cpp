/*
 * Starts the detached thread that owns the engine and ties its life to the sending handle:
 * destroying the handle closes the queue, and run() returns once it is drained.
 */
#include "core/audio/engine/engine_thread.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "core/audio/engine/audio_engine.h"
#include "core/audio/engine/command_queue.h"
#include "core/fatal.h"

namespace ludara::audio {

EngineHandle::~EngineHandle() {
  if (m_queue) m_queue->closeSending();
}

void EngineHandle::post(AudioCommand command) const {
  if (m_queue) m_queue->post(std::move(command));
}

bool EngineHandle::connect(std::shared_ptr<CommandQueue> queue) {
  if (m_queue) return false;
  m_queue = std::move(queue);
  return true;
}

void startEngine(EngineHandle& handle, std::shared_ptr<AudioHost> host, std::shared_ptr<EventSink> events) {
  auto queue = std::make_shared<CommandQueue>();
  try {
    std::thread thread([queue, host = std::move(host), events = std::move(events)]() mutable {
      pthread_setname_np(pthread_self(), "ludara-audio");
      {
        // The inner scope destroys the engine, and with it the streams, on this thread before the
        // queue stops receiving. The captured shared pointer keeps the queue alive after the
        // handle has gone.
        AudioEngine engine(std::move(host), std::move(events));
        engine.run(*queue);
      }
      queue->closeReceiving();
    });
    thread.detach();
  } catch (const std::system_error&) {
    fatal("could not start the audio thread");
  }
  if (!handle.connect(queue)) queue->closeSending();
}

}  // namespace ludara::audio
