/*
 * Runs the system's own keyring in two opposite settings: where none can be reached, and where one
 * can. The first test expects `reachable()` to be false and the second requires it to be true, so
 * one environment cannot satisfy both.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/platform/credentials.h"

namespace ludara::platform {
namespace {

const std::string kKey(kAccountCredentialKey);
// The marker inside the JSON has no quotes or backslashes, so a search for it also finds the token
// where its JSON has been escaped.
const std::string kToken = "{\"raw\":\"ludara-keyring-probe-7f3a9c\"}";

TEST(WithoutAKeyring, EveryCallAnswersAndNothingIsKept) {
  Keyring& keyring = systemKeyring();
  EXPECT_FALSE(keyring.reachable());
  EXPECT_FALSE(keyring.store(kKey, kToken));
  EXPECT_EQ(keyring.lookup(kKey), std::nullopt);
  // There is no result to compare; the check is that the call returns.
  keyring.erase(kKey);

  CredentialStore store(keyring);
  EXPECT_FALSE(store.write(kKey, kToken));
  EXPECT_EQ(store.read(kKey), kToken);
  EXPECT_FALSE(store.persistent());
}

// Every file under `folder` whose bytes contain `needle`.
std::vector<std::string> filesHolding(const std::filesystem::path& folder,
                                      const std::string& needle) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    // Reads the whole file as raw bytes, so a marker cannot be split between two reads. The empty
    // braces are the end-of-stream iterator.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.find(needle) != std::string::npos) found.push_back(it->path().string());
  }
  return found;
}

TEST(WithAKeyring, KeepsReplacesAndRemovesTheAccount) {
  Keyring& keyring = systemKeyring();
  ASSERT_TRUE(keyring.reachable()) << "run this under tests/platform/run_keyring.sh";
  struct Step {
    const char* name;
    std::optional<std::string> write;  // none: remove
    std::optional<std::string> expected;
  };
  // Each step starts from what the one before left. The last step stores the token again, so the
  // search of the home folder runs while the keyring holds it.
  const Step steps[] = {
      {"first sign-in", kToken, kToken},
      {"a new sign-in replaces it", kToken + "2", kToken + "2"},
      {"removed", std::nullopt, std::nullopt},
      {"kept again", kToken, kToken},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.write) {
      EXPECT_TRUE(keyring.store(kKey, *s.write));
    } else {
      keyring.erase(kKey);
    }
    EXPECT_EQ(keyring.lookup(kKey), s.expected);
  }
  // The keyring writes its file encrypted; the token must be nowhere in the clear.
  const char* home = std::getenv("HOME");
  // Without HOME there is no folder to search, and building a path from a null pointer is
  // undefined, so the test stops here.
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(filesHolding(home, "ludara-keyring-probe-7f3a9c"), std::vector<std::string>{});
}

}  // namespace
}  // namespace ludara::platform
