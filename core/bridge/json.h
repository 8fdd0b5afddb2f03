#pragma once
#include <nlohmann/json.hpp>

namespace ludara {

// Replies and event payloads keep their keys in the order they were written.
using Json = nlohmann::ordered_json;

}  // namespace ludara
