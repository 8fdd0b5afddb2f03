/*
 * Checks that the dispatcher answers or rejects commands through a callback, and that slow work
 * runs on a `WorkerPool` without holding up other work. `invoke` turns the callback into a
 * blocking call for the table of cases. The later tests block jobs on a shared future, the gate,
 * so that overlap is forced rather than left to timing. Each gate has to be released before its
 * pool goes away, or the blocked jobs could never finish.
 */
#include "core/bridge/dispatcher.h"

#include <gtest/gtest.h>

#include <future>

namespace ludara {
namespace {

// Waits on a promise that the callback fulfils. The callback refers to that local promise, so
// returning before the answer would leave it dangling. A command that is never answered hangs
// here.
Outcome invoke(const Dispatcher& d, const std::string& name, const Json& args) {
  std::promise<Outcome> done;
  d.dispatch(name, args, [&](Outcome o) { done.set_value(std::move(o)); });
  return done.get_future().get();
}

TEST(Dispatcher, AnswersRejectsAndRunsLongWorkOnThePool) {
  WorkerPool pool(2);
  Dispatcher d(pool);
  std::thread::id mainThread = std::this_thread::get_id();
  d.add("play_tone", [](const Args& a) {
    // Read only for its check, and before `millis`, so that {"millis": -1} is refused for the
    // missing `qIndex` although both are bad.
    a.int32("qIndex");
    return Json(a.uint32("millis"));
  });
  d.addAsync("slow", [&](const Args& a) {
    // Arguments are read before the task is made, so a missing token becomes a rejection. The task
    // takes its own copy of the text and does not depend on `a` when it runs later.
    std::string token = a.text("token");
    return Dispatcher::Task([token, mainThread] {
      return Json{{"token", token}, {"offMain", std::this_thread::get_id() != mainThread}};
    });
  });

  struct Case {
    const char* name;
    const char* command;
    const char* args;
    bool ok;
    const char* expect;  // the value, or part of the rejection
  };
  // The unused key `bytes` is ignored. Null arguments act as an object without keys, so the
  // complaint is about `token`, whereas a list is refused for its shape.
  const Case cases[] = {
      {"answers", "play_tone", R"({"qIndex": 138, "millis": 200, "bytes": 9})", true, "200"},
      {"unknown command", "play_tones", R"({})", false, "unknown command `play_tones`"},
      {"mistyped argument", "play_tone", R"({"qIndex": 138, "millis": 2.5})", false, "`millis`"},
      {"first bad key named", "play_tone", R"({"millis": -1})", false, "`qIndex`"},
      {"arguments not an object", "play_tone", R"([1, 2])", false, "must be an object"},
      {"no arguments at all", "slow", "null", false, "`token` for command `slow`: missing"},
      {"pool task", "slow", R"({"token": ""})", true, R"({"token":"","offMain":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = invoke(d, c.command, Json::parse(c.args));
    EXPECT_EQ(o.ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(o.value.dump(), c.expect);
    } else {
      EXPECT_NE(o.rejection.find(c.expect), std::string::npos) << o.rejection;
    }
  }
}

TEST(Dispatcher, SlowCallsOverlapAndAnswerInCompletionOrder) {
  WorkerPool pool(2);
  Dispatcher d(pool);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  d.addAsync("wait", [gate](const Args&) {
    return Dispatcher::Task([gate] {
      gate.wait();
      return Json("first");
    });
  });
  d.addAsync("quick", [](const Args&) { return Dispatcher::Task([] { return Json("second"); }); });

  std::promise<Outcome> first, second;
  d.dispatch("wait", Json::object(), [&](Outcome o) { first.set_value(std::move(o)); });
  d.dispatch("quick", Json::object(), [&](Outcome o) { second.set_value(std::move(o)); });
  // This returns only if the second command finishes while the first still holds a worker, which
  // is why the pool has two. Releasing the gate earlier would prove nothing about overlap.
  EXPECT_EQ(second.get_future().get().value, "second");
  release.set_value();
  EXPECT_EQ(first.get_future().get().value, "first");
}

TEST(WorkerPool, StalledJobsDoNotHoldBackLaterOnesUntilTheLimit) {
  struct Case {
    unsigned limit;
    int stalled;     // jobs that block until released
    bool laterRuns;  // whether one more job runs while they block
  };
  // With a limit of 4, three blocked jobs leave room for one more, while four leave none.
  const Case cases[] = {{4, 3, true}, {4, 4, false}, {1, 1, false}, {64, 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit << ", stalled " << c.stalled);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    // Declared outside the pool's block so that it outlives the pool whose job refers to it.
    std::promise<void> laterRan;
    {
      WorkerPool pool(c.limit);
      for (int i = 0; i < c.stalled; ++i) pool.post([gate] { gate.wait(); });
      pool.post([&laterRan] { laterRan.set_value(); });
      auto ran = laterRan.get_future();
      // A job expected to run gets up to 5.2 seconds for a busy machine. One expected to stay
      // queued is watched for only 200 ms, because that wait is always spent in full.
      bool inTime = ran.wait_for(std::chrono::seconds(c.laterRuns ? 5 : 0) + std::chrono::milliseconds(200)) ==
                    std::future_status::ready;
      EXPECT_EQ(inTime, c.laterRuns);
      release.set_value();
      ran.wait();  // every job still runs once the stalled ones finish
    }
  }
}

}  // namespace
}  // namespace ludara
