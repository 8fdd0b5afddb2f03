/*
 * Passes commands in posting order, under one mutex, to the polling thread, with a separate flag
 * for each end that goes away.
 */
#include "core/audio/engine/command_queue.h"

namespace ludara::audio {

void CommandQueue::post(AudioCommand command) {
  const std::lock_guard lock(m_mutex);
  if (m_receivingClosed || m_sendingClosed) return;
  m_messages.push_back(std::move(command));
}

void CommandQueue::closeSending() {
  const std::lock_guard lock(m_mutex);
  m_sendingClosed = true;
}

void CommandQueue::closeReceiving() {
  const std::lock_guard lock(m_mutex);
  m_receivingClosed = true;
  m_messages.clear();
}

CommandQueue::Poll CommandQueue::poll(std::optional<AudioCommand>& out) {
  const std::lock_guard lock(m_mutex);
  if (!m_messages.empty()) {
    out.emplace(std::move(m_messages.front()));
    m_messages.pop_front();
    return Poll::Message;
  }
  // Closed is returned only when the deque is empty, so commands posted before closeSending() are
  // still delivered.
  return m_sendingClosed ? Poll::Closed : Poll::Empty;
}

}  // namespace ludara::audio
