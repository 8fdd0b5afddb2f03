#include <libsecret/secret.h>

#include <string>

#include "core/app_config.h"
#include "core/platform/credentials.h"

namespace ludara::platform {
namespace {

const SecretSchema* schema() {
  static const SecretSchema kSchema = {
      "app.ludara.Ludara.Credential",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &kSchema;
}

// Drops the error: callers only need to know that the keyring did not answer, and its text
// could carry nothing the student can act on.
bool failed(GError* error) {
  if (error == nullptr) return false;
  g_error_free(error);
  return true;
}

// The Secret Service over D-Bus, through libsecret's blocking calls. The default collection is
// the student's login keyring, kept on disk encrypted and unlocked with their session.
class SecretServiceKeyring : public Keyring {
 public:
  bool reachable() override {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (failed(error) || service == nullptr) return false;
    g_object_unref(service);
    return true;
  }

  bool store(std::string_view key, const std::string& value) override {
    const std::string k(key);
    GError* error = nullptr;
    const gboolean stored =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, config::kProductName,
                                   value.c_str(), nullptr, &error, "key", k.c_str(), nullptr);
    return !failed(error) && stored;
  }

  std::optional<std::string> lookup(std::string_view key) override {
    const std::string k(key);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &error, "key", k.c_str(), nullptr);
    if (failed(error) || found == nullptr) return std::nullopt;
    std::string value(found);
    secret_password_free(found);  // wipes the buffer
    return value;
  }

  void erase(std::string_view key) override {
    const std::string k(key);
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "key", k.c_str(), nullptr);
    failed(error);
  }
};

}  // namespace

Keyring& systemKeyring() {
  static SecretServiceKeyring keyring;
  return keyring;
}

}  // namespace ludara::platform
