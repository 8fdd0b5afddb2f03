/*
 * Writes the message by its length, since a string_view need not end in a null character.
 */
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace ludara {

void fatal(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace ludara
