/*
 * Checks a credential store that writes to a keyring and falls back to a copy held in memory, and
 * the dispatcher commands built on it. An in-memory keyring takes the system's place: a test sets
 * `answers` to make it refuse, then looks at `kept` and `calls` to see what reached it. Some tests
 * drive the store directly; the command tests go through a dispatcher and worker pool and wait for
 * the answer. Declaration order matters there: keyring, store, pool and dispatcher are destroyed
 * in reverse, so what a later one was given outlives it.
 */
#include <gtest/gtest.h>

#include <future>
#include <map>

#include "core/platform/credential_commands.h"
#include "core/platform/credentials.h"

namespace ludara::platform {
namespace {

const std::string kKey(kAccountCredentialKey);

class FakeKeyring : public Keyring {
 public:
  bool answers = true;
  // The transparent comparator lets `lookup` search with a string_view without building a string.
  // `erase` still builds one, because the map's erase by key wants its own key type.
  std::map<std::string, std::string, std::less<>> kept;
  // Counts refused calls too, so an unchanged count proves that a command stopped before the
  // keyring.
  int calls = 0;

  bool reachable() override { return ++calls, answers; }
  bool store(std::string_view key, const std::string& value) override {
    ++calls;
    if (!answers) return false;
    kept[std::string(key)] = value;
    return true;
  }
  std::optional<std::string> lookup(std::string_view key) override {
    ++calls;
    auto it = kept.find(key);
    // A keyring that does not answer hides its value but does not lose it; `kept` still holds it.
    if (!answers || it == kept.end()) return std::nullopt;
    return it->second;
  }
  void erase(std::string_view key) override {
    ++calls;
    if (answers) kept.erase(std::string(key));
  }
};

TEST(CredentialStore, KeepsInTheKeyringElseForThisRunOnly) {
  struct Case {
    const char* name;
    bool answersOnWrite;
    bool answersAfter;  // the keyring's state when the value is read back
    bool written;       // the store's answer to the write
    std::optional<std::string> readBack;
    bool inKeyring;
  };
  // In the last row the write reached the keyring, so the store holds no copy of its own, and the
  // read finds nothing once the keyring stops answering.
  const Case cases[] = {
      {"keyring answers", true, true, true, "tok-1", true},
      {"no keyring: kept for the run", false, false, false, "tok-1", false},
      {"keyring appears later: the run's copy still wins", false, true, false, "tok-1", false},
      {"keyring goes away after the write", true, false, true, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeKeyring keyring;
    // The older value tells the two sources apart. In the third row an answer from the keyring
    // would be "older", while the run's copy is "tok-1".
    keyring.kept[kKey] = "older";
    CredentialStore store(keyring);
    keyring.answers = c.answersOnWrite;
    EXPECT_EQ(store.write(kKey, "tok-1"), c.written);
    keyring.answers = c.answersAfter;
    EXPECT_EQ(store.read(kKey), c.readBack);
    EXPECT_EQ(keyring.kept[kKey] == "tok-1", c.inKeyring);
  }
}

TEST(CredentialStore, RemovingForgetsBothCopies) {
  FakeKeyring keyring;
  CredentialStore store(keyring);
  keyring.answers = false;
  store.write(kKey, "run-only");
  keyring.answers = true;
  // Now there are two copies: "run-only" in the store and "stale" in the keyring. If `remove`
  // missed either one, the read below would return it.
  keyring.kept[kKey] = "stale";
  store.remove(kKey);
  EXPECT_EQ(store.read(kKey), std::nullopt);
  EXPECT_TRUE(keyring.kept.empty());
}

TEST(CredentialStore, AKeptWriteDropsTheRunCopy) {
  FakeKeyring keyring;
  CredentialStore store(keyring);
  keyring.answers = false;
  store.write(kKey, "first");
  keyring.answers = true;
  store.write(kKey, "second");
  // Changed behind the store's back. The read sees this only if the store dropped "first" and kept
  // no copy of "second".
  keyring.kept[kKey] = "changed elsewhere";
  EXPECT_EQ(store.read(kKey), "changed elsewhere");
}

// Turns the callback into a plain return value. The callback refers to the local `done`, so this
// function must block until the answer is set; a command that never answered would hang the test.
Outcome invoke(const Dispatcher& d, const std::string& name, const Json& args) {
  std::promise<Outcome> done;
  d.dispatch(name, args, [&](Outcome o) { done.set_value(std::move(o)); });
  return done.get_future().get();
}

TEST(CredentialCommands, AcceptOnlyTheAccountKey) {
  struct Case {
    const char* command;
    Json args;
    bool ok;
    Json value;
  };
  const Json key = kKey;
  // The rows share one store, so their order counts. The first write supplies the value for the
  // reads, the read after the refusals shows that they changed nothing, and the last read shows
  // that the removal worked. The key with a trailing space shows that keys are matched exactly.
  const Case cases[] = {
      {"credential_write", {{"key", key}, {"value", "{\"raw\":\"t\"}"}}, true, nullptr},
      {"credential_read", {{"key", key}}, true, "{\"raw\":\"t\"}"},
      {"credential_keyring", Json::object(), true, true},
      {"credential_read", {{"key", "ludara/v1"}}, false, nullptr},
      {"credential_write", {{"key", "other"}, {"value", "x"}}, false, nullptr},
      {"credential_remove", {{"key", "ludara.account.token.v1 "}}, false, nullptr},
      {"credential_read", Json::object(), false, nullptr},
      {"credential_write", {{"key", key}}, false, nullptr},
      {"credential_write", {{"key", key}, {"value", 5}}, false, nullptr},
      {"credential_read", {{"key", key}}, true, "{\"raw\":\"t\"}"},
      {"credential_remove", {{"key", key}}, true, nullptr},
      {"credential_read", {{"key", key}}, true, nullptr},
  };
  FakeKeyring keyring;
  CredentialStore store(keyring);
  WorkerPool pool(2);
  Dispatcher d(pool);
  registerCredentialCommands(d, store);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    const int callsBefore = keyring.calls;
    const Outcome o = invoke(d, c.command, c.args);
    EXPECT_EQ(o.ok, c.ok) << o.rejection;
    if (c.ok) {
      EXPECT_EQ(o.value, c.value);
    } else {
      EXPECT_EQ(keyring.calls, callsBefore) << "a refused command reached the keyring";
      // The refusal names the key, never the value the page sent.
      EXPECT_EQ(o.rejection.find("\"x\""), std::string::npos);
    }
  }
  // No other key ever reached the keyring.
  EXPECT_TRUE(keyring.kept.empty());
}

// A write that lasts for this run only still succeeds with null, just like a kept one. The page
// learns the difference from `credential_keyring`, which answers false here.
TEST(CredentialCommands, SayWhenWhatIsWrittenLastsForThisRunOnly) {
  FakeKeyring keyring;
  keyring.answers = false;
  CredentialStore store(keyring);
  WorkerPool pool(1);
  Dispatcher d(pool);
  registerCredentialCommands(d, store);
  EXPECT_EQ(invoke(d, "credential_keyring", Json::object()).value, false);
  EXPECT_EQ(invoke(d, "credential_write", {{"key", kKey}, {"value", "v"}}).value, nullptr);
  EXPECT_EQ(invoke(d, "credential_read", {{"key", kKey}}).value, "v");
  EXPECT_TRUE(keyring.kept.empty());
}

}  // namespace
}  // namespace ludara::platform
