#pragma once
#include <string_view>

namespace ludara {

// A broken invariant or a start-up fault: print the message on standard error and end the
// process at once, without unwinding.
[[noreturn]] void fatal(std::string_view message);

}  // namespace ludara
