#pragma once

namespace ludara::service::loopback {

// Sends every connection of the test build's service client to this port on 127.0.0.1.
void usePort(int port);

}  // namespace ludara::service::loopback
