// Rate limits per account and per address, on sign-in failures and on every route.
#include "tests/server/harness.h"

namespace ludara::server::testing {
namespace {

using LimitTest = OnEachStore;
// Each case in this file runs once for every kind storeKinds() returns. The kind reaches the test
// as GetParam(), and storeName puts it into the test's name, so a failure shows which database it
// happened on.
INSTANTIATE_TEST_SUITE_P(Stores, LimitTest, ::testing::ValuesIn(storeKinds()), storeName);

Json login(const std::string& name, const std::string& password) {
  return {{"username", name}, {"password", password}};
}

// One call with the status it must get, or (without a call) the clock moving on.
struct Step {
  // Empty for a step that only moves the clock. The harness and the credential are passed in at
  // the call because the tables are built before any harness exists.
  std::function<Answer(Harness&, const std::string& token)> call;
  int status;
  // Milliseconds, read only when `call` is empty. Steps that make a call leave it at 0.
  long long advance = 0;
};

// The null function is what the step loop tests for, so the status of 0 here is never compared
// with an answer.
Step after(long long millis) { return {nullptr, 0, millis}; }

TEST_P(LimitTest, EachLimitThrottlesAndForgetsWithItsWindow) {
  // Answers a closure that holds its own copy of the name, since the step runs long after this
  // call has returned. The helpers below need no argument and so are steps themselves.
  auto wrongLogin = [](const std::string& name) {
    return [name](Harness& h, const std::string&) { return h.client().post("/api/auth/login", login(name, "wrong")); };
  };
  auto rightLogin = [](Harness& h, const std::string&) { return h.client().post("/api/auth/login", login("amal", "sesame")); };
  auto friends = [](Harness& h, const std::string& token) { return h.client().get("/api/friends", token); };
  auto nowhere = [](Harness& h, const std::string&) { return h.client().get("/nowhere"); };
  auto request = [](Harness& h, const std::string&) {
    return h.client().post("/api/auth/request", {{"username", "salma"}, {"nameAr", "س"}, {"contact", ""}, {"note", ""}});
  };
  struct Scenario {
    const char* name;
    // Lowers one limit and leaves the others at their defaults, so a 429 in the scenario points to
    // that limit.
    std::function<void(Limits&)> tighten;
    std::vector<Step> steps;
    bool signedIn = false;
  };
  // The sign-in scenarios differ in what a success clears. With two attempts per name and address,
  // wrong, right, wrong gives 401, 200, 401; without the forgetting, the third attempt would get
  // 429. With two per name from anywhere, wrong, right, right ends in 429, so there a success
  // clears nothing.
  const Scenario scenarios[] = {
      {"sign-ins of one name from one address, even with the right password after them",
       [](Limits& l) { l.signInsPerNameAndAddress = 2; },
       {{wrongLogin("amal"), 401}, {wrongLogin("amal"), 401}, {rightLogin, 429}, {wrongLogin("badr"), 401},
        after(15 * 60'000), {rightLogin, 200}}},
      {"a right password forgets the attempts before it",
       [](Limits& l) { l.signInsPerNameAndAddress = 2; },
       {{wrongLogin("amal"), 401}, {rightLogin, 200}, {wrongLogin("amal"), 401}, {rightLogin, 200}}},
      {"sign-ins of one name from anywhere",
       [](Limits& l) { l.signInsPerName = 2; },
       {{wrongLogin("amal"), 401}, {rightLogin, 200}, {rightLogin, 429}, after(15 * 60'000), {rightLogin, 200}}},
      {"sign-ins from one address over many names",
       [](Limits& l) { l.signInsPerAddress = 3; },
       {{wrongLogin("a1"), 401}, {wrongLogin("a2"), 401}, {wrongLogin("a3"), 401}, {rightLogin, 429},
        after(15 * 60'000), {rightLogin, 200}}},
      {"calls of one account",
       [](Limits& l) { l.perAccountPerMinute = 2; },
       {{friends, 200}, {friends, 200}, {friends, 429}, after(60'000), {friends, 200}},
       true},
      {"calls from one address, known route or not",
       [](Limits& l) { l.perAddressPerMinute = 3; },
       {{nowhere, 404}, {nowhere, 404}, {rightLogin, 200}, {nowhere, 429}, {rightLogin, 429}, after(60'000),
        {rightLogin, 200}}},
      {"account requests from one address",
       [](Limits& l) { l.accountRequestsPerAddressPerHour = 1; },
       {{request, 200}, {request, 429}, after(3'600'000), {request, 200}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    Limits limits;
    s.tighten(limits);
    // A harness of its own for each scenario, so that no counts carry over. Within a scenario the
    // steps share one, because each builds on the counts the earlier ones left.
    Harness h(GetParam(), limits);
    h.addAccount("amal", "sesame");
    // Signing in counts against the address, so only the scenario that needs it does.
    const std::string token = s.signedIn ? h.signIn("amal", "sesame") : "";
    for (std::size_t i = 0; i < s.steps.size(); ++i) {
      SCOPED_TRACE(i);
      const Step& step = s.steps[i];
      if (!step.call) {
        h.advance(step.advance);
        continue;
      }
      const Answer a = step.call(h, token);
      EXPECT_EQ(a.status, step.status) << a.text;
      if (step.status == 429) {
        EXPECT_EQ(a.body.value("code", ""), "throttled");
        // The seconds until the window ends, so the application can say when to try again.
        const int retry = std::atoi(a.retryAfter.c_str());
        // atoi gives 0 for text that is missing or not a number, so this bound also catches an
        // absent header. The upper bound is the longest window used above, the hour of account
        // requests.
        EXPECT_GE(retry, 1) << a.retryAfter;
        EXPECT_LE(retry, 3600);
      }
    }
  }
}

}  // namespace
}  // namespace ludara::server::testing
