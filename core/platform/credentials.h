#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ludara::platform {

// The one credential the page may keep: the signed-in account's record.
inline constexpr std::string_view kAccountCredentialKey = "ludara.account.token.v1";

// The desktop's secret store (the Secret Service on Linux, the keychain on macOS). Every call
// may block on inter-process messages, so none is made on the main thread.
class Keyring {
 public:
  virtual ~Keyring() = default;

  // Whether a keyring answers now.
  virtual bool reachable() = 0;
  // False when no keyring took the value.
  virtual bool store(std::string_view key, const std::string& value) = 0;
  // None when nothing is kept under the key or no keyring answers.
  virtual std::optional<std::string> lookup(std::string_view key) = 0;
  // Failures are not reported: a value that stays behind is replaced by the next store.
  virtual void erase(std::string_view key) = 0;
};

// The keyring of this platform.
Keyring& systemKeyring();

// Credentials kept in the keyring, or, while no keyring takes them, in this process's memory
// for the rest of the run — never in a file, since the value is a bearer token.
// Safe to use from several threads.
class CredentialStore {
 public:
  explicit CredentialStore(Keyring& keyring) : m_keyring(keyring) {}
  ~CredentialStore();

  std::optional<std::string> read(std::string_view key);
  // True when the keyring kept the value; false when it lives only until the application ends.
  bool write(std::string_view key, const std::string& value);
  void remove(std::string_view key);
  bool persistent() { return m_keyring.reachable(); }

 private:
  void forgetRunCopy();

  Keyring& m_keyring;
  std::mutex m_mutex;
  // Only the allow-listed key is ever kept, so one slot is enough.
  std::optional<std::string> m_runCopy;
};

}  // namespace ludara::platform
