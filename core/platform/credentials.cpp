#include "core/platform/credentials.h"

#include <algorithm>

namespace ludara::platform {

CredentialStore::~CredentialStore() { forgetRunCopy(); }

void CredentialStore::forgetRunCopy() {
  // Overwrite the token before its memory goes back to the allocator.
  if (m_runCopy) std::fill(m_runCopy->begin(), m_runCopy->end(), '\0');
  m_runCopy.reset();
}

std::optional<std::string> CredentialStore::read(std::string_view key) {
  {
    std::lock_guard lock(m_mutex);
    // A copy kept for the run was written after anything the keyring may still hold.
    if (m_runCopy) return m_runCopy;
  }
  return m_keyring.lookup(key);
}

bool CredentialStore::write(std::string_view key, const std::string& value) {
  const bool kept = m_keyring.store(key, value);
  std::lock_guard lock(m_mutex);
  forgetRunCopy();
  if (!kept) m_runCopy = value;
  return kept;
}

void CredentialStore::remove(std::string_view key) {
  {
    std::lock_guard lock(m_mutex);
    forgetRunCopy();
  }
  m_keyring.erase(key);
}

}  // namespace ludara::platform
