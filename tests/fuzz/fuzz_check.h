#pragma once
#include <cstdio>
#include <cstdlib>

namespace ludara::fuzz {

// A property of the code under test that failed: libFuzzer keeps the input that made it fail.
inline void expect(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "broken: %s\n", what);
  std::abort();
}

}  // namespace ludara::fuzz
