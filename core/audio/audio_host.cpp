/*
 * Prints a stream's error to standard error and gathers the names of input-capable devices, where
 * a host failure yields an empty list.
 */
#include "core/audio/audio_host.h"

#include <cstdio>

namespace ludara::audio {

void reportStreamError(bool input, std::string_view text) {
  // The explicit length is needed because a string_view may lack a terminating null.
  std::fprintf(stderr, "%s stream error: %.*s\n", input ? "input" : "output", static_cast<int>(text.size()),
               text.data());
}

std::vector<std::string> inputDeviceNames(AudioHost& host) {
  std::vector<std::string> names;
  try {
    for (const HostDevice& device : host.devices()) {
      if (device.hasInput && device.name) names.push_back(*device.name);
    }
  } catch (const HostError&) {
    names.clear();
  }
  return names;
}

}  // namespace ludara::audio
