/*
 * Lets the page read, write and remove one credential through asynchronous commands. Each handler
 * checks its arguments on the calling thread and returns a task that does the blocking store call
 * on a worker. The tasks hold `store` by reference, so it must outlive them.
 */
#include "core/platform/credential_commands.h"

namespace ludara::platform {
namespace {

std::string allowedKey(const Args& a) {
  std::string key = a.text("key");
  if (key != kAccountCredentialKey) {
    throw ArgError("invalid argument `key` for command `" + a.command() +
                   "`: not a credential the page may keep");
  }
  return key;
}

}  // namespace

void registerCredentialCommands(Dispatcher& d, CredentialStore& store) {
  d.addAsync("credential_read", [&store](const Args& a) {
    // The capture is evaluated while the handler runs, so a refused key throws before any task is
    // posted.
    return Dispatcher::Task([&store, key = allowedKey(a)] {
      // A missing credential becomes null, distinct from an empty string.
      std::optional<std::string> value = store.read(key);
      return value ? Json(*value) : Json(nullptr);
    });
  });
  d.addAsync("credential_write", [&store](const Args& a) {
    std::string key = allowedKey(a);
    return Dispatcher::Task([&store, key, value = a.text("value")] {
      store.write(key, value);
      return Json(nullptr);
    });
  });
  d.addAsync("credential_remove", [&store](const Args& a) {
    return Dispatcher::Task([&store, key = allowedKey(a)] {
      store.remove(key);
      return Json(nullptr);
    });
  });
  d.addAsync("credential_keyring", [&store](const Args&) {
    return Dispatcher::Task([&store] { return Json(store.persistent()); });
  });
}

}  // namespace ludara::platform
