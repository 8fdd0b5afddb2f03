#pragma once
#include "core/bridge/dispatcher.h"
#include "core/platform/credentials.h"

namespace ludara::platform {

// Registers the page's way to the credential store, which the web view cannot reach itself:
// `credential_read {key}` → text or null, `credential_write {key, value}` → null,
// `credential_remove {key}` → null, and `credential_keyring` → whether a keyring keeps what is
// written (false: it lasts for this run only). Only the account key is accepted; every command
// runs on the worker pool and answers even when no keyring is running.
void registerCredentialCommands(Dispatcher& dispatcher, CredentialStore& store);

}  // namespace ludara::platform
