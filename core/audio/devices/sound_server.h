#pragma once
#include <chrono>

namespace ludara::audio {

// Whether the PulseAudio server this process would use (PULSE_SERVER, else the user's own socket)
// accepts a connection within `limit`. The device layer keeps its own copy of the server's device
// list and goes on listing it after the server is gone, so the server itself is asked each time.
// Never starts a server.
bool soundServerAnswers(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace ludara::audio
