// The service reply mapping: how far an exchange got, its status and its body, as a hostile or
// broken service may send them. The reply must be a well-formed ServiceReply that can be written
// out to the page, and a success only for a whole 2xx exchange whose body parsed.
#include <cstdint>
#include <string>

#include "core/bridge/json_limits.h"
#include "core/service/service_request.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using ludara::Json;
using ludara::fuzz::expect;
using ludara::service::HttpOutcome;

void checkFailure(const Json& reply, const HttpOutcome& outcome) {
  expect(reply.size() >= 2, "a failure without its code");
  auto it = reply.begin();
  expect((++it).key() == "failure" && it->is_string() && !it->get<std::string>().empty(), "failure code");
  if (++it != reply.end()) {
    expect(it.key() == "message" && it->is_string(), "message");
    expect(++it == reply.end(), "keys after the message");
    expect(outcome.stage == HttpOutcome::Stage::Complete && (outcome.status < 200 || outcome.status > 299),
           "a message that no error body gave");
  }
  if (outcome.stage == HttpOutcome::Stage::NoResponse) expect(reply["failure"] == "offline", "no response");
  if (outcome.stage == HttpOutcome::Stage::NotPrepared) expect(reply["failure"] == "failed", "not prepared");
}

}  // namespace

// Input: one byte for the stage, two for the status (0-999), the rest the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  HttpOutcome outcome;
  outcome.stage = static_cast<HttpOutcome::Stage>(data[0] % 4);
  outcome.status = static_cast<long>((data[1] | data[2] << 8) % 1000);
  outcome.body.assign(reinterpret_cast<const char*>(data + 3), size - 3);

  const Json reply = ludara::service::serviceReplyFor(outcome);
  (void)reply.dump();  // written out to the page; must not throw
  expect(reply.is_object() && !reply.empty() && reply.begin().key() == "ok" && reply["ok"].is_boolean(),
         "`ok` first");
  if (!reply["ok"].get<bool>()) {
    checkFailure(reply, outcome);
    return 0;
  }
  expect(outcome.stage == HttpOutcome::Stage::Complete && outcome.status >= 200 && outcome.status <= 299,
         "a success that was not a whole 2xx exchange");
  expect(reply.size() == 2 && reply.contains("body"), "a success is `ok` and `body`");
  expect(reply["body"] == ludara::parseOutsideJson(outcome.body), "the body as parsed");
  return 0;
}
