#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace ludara::server {

// Each password check (Argon2id) holds 19 MiB and tens of milliseconds of a core. Sign-ins sent
// at once, with made-up names each checked against the decoy, would otherwise take both for
// every worker thread they reach: fifty at once held a quarter of a gigabyte and kept a student's
// own sign-in waiting for seconds. So checks run a few at a time, in the order they came, and
// one address has only a few running or waiting; past them its sign-in is refused at once.
class PasswordChecks {
 public:
  PasswordChecks(int atOnce, int perAddress) : m_atOnce(atOnce), m_perAddress(perAddress) {}
  PasswordChecks(const PasswordChecks&) = delete;
  PasswordChecks& operator=(const PasswordChecks&) = delete;

  // Held while one check runs; the next in line starts when it ends.
  class Turn {
   public:
    Turn(PasswordChecks& checks, std::string address) : m_checks(&checks), m_address(std::move(address)) {}
    Turn(Turn&& other) noexcept : m_checks(std::exchange(other.m_checks, nullptr)), m_address(std::move(other.m_address)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (m_checks) m_checks->finish(m_address);
    }

   private:
    PasswordChecks* m_checks;
    std::string m_address;
  };

  // Waits for a turn to check a password `address` sent; none, without waiting, when the
  // address already has as many checks running or waiting as it may.
  std::optional<Turn> wait(const std::string& address);

 private:
  void finish(const std::string& address);

  const int m_atOnce;
  const int m_perAddress;
  std::mutex m_mutex;
  std::condition_variable m_turn;
  int m_running = 0;
  std::uint64_t m_nextTicket = 0;
  std::deque<std::uint64_t> m_waiting;  // tickets in the order they came
  std::map<std::string, int, std::less<>> m_perAddressHeld;
};

}  // namespace ludara::server
