/*
 * Hands out turns by ticket: wait counts the caller against its address, queues and blocks, and
 * the Turn it returns calls finish when destroyed.
 */
#include "service/password_checks.h"

namespace ludara::server {

std::optional<PasswordChecks::Turn> PasswordChecks::wait(const std::string& address) {
  std::unique_lock lock(m_mutex);
  int& held = m_perAddressHeld[address];
  if (held >= m_perAddress) return std::nullopt;
  ++held;
  const std::uint64_t ticket = m_nextTicket++;
  m_waiting.push_back(ticket);
  // Only the front ticket may go, so every waiter must be woken: a single wake-up could reach one
  // further back and be lost.
  m_turn.wait(lock, [&] { return m_running < m_atOnce && m_waiting.front() == ticket; });
  m_waiting.pop_front();
  ++m_running;
  // The next in line may start as well when more than one place is free.
  m_turn.notify_all();
  return std::optional<Turn>(std::in_place, *this, address);
}

void PasswordChecks::finish(const std::string& address) {
  {
    std::lock_guard lock(m_mutex);
    --m_running;
    const auto it = m_perAddressHeld.find(address);
    if (it != m_perAddressHeld.end() && --it->second == 0) m_perAddressHeld.erase(it);
  }
  m_turn.notify_all();
}

}  // namespace ludara::server
