/*
 * Hands a stream's fatal error from its own thread to its owner, and turns the host's device list
 * into names. The fault's state moves from clear to writing to raised and never back.
 */
#include "core/audio/devices/audio_host.h"

#include <algorithm>
#include <cstdio>

namespace ludara::audio {

void reportStreamError(bool input, std::string_view text) {
  std::fprintf(stderr, "%s stream error: %.*s\n", input ? "input" : "output", static_cast<int>(text.size()),
               text.data());
}

void StreamFault::raise(std::string_view text) noexcept {
  int expected = kClear;
  // One caller wins this exchange; another returns at once, even while the winner is still
  // copying.
  if (!m_state.compare_exchange_strong(expected, kWriting, std::memory_order_acquire)) return;
  std::size_t length = std::min(text.size(), m_text.size());
  // Never cut a UTF-8 sequence in two.
  if (length < text.size()) {
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  }
  std::copy_n(text.data(), length, m_text.data());
  m_length = length;
  // Pairs with the acquire in raised(): whoever sees kRaised also sees the finished text and
  // length.
  m_state.store(kRaised, std::memory_order_release);
}

std::string StreamFault::text() const {
  if (!raised()) return {};
  return std::string(m_text.data(), m_length);
}

std::vector<std::string> inputDeviceNames(AudioHost& host) {
  std::vector<std::string> names;
  try {
    for (const HostDevice& device : host.devices()) {
      if (device.hasInput && device.name) names.push_back(*device.name);
    }
  } catch (const HostError&) {
    names.clear();
  }
  return names;
}

}  // namespace ludara::audio
