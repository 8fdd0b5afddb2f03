#pragma once
#include <string>
#include <string_view>

namespace ludara {

// Where the Core's events go. emit() may be called from any thread; the page receives the events
// in the order in which they were emitted. The payload is a JSON object already written out, so
// that the emitter decides its key order and number formatting.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view name, std::string payloadJson) = 0;
};

}  // namespace ludara
