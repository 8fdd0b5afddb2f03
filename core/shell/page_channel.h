#pragma once
#include <webkit2/webkit2.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/bridge/dispatcher.h"
#include "core/bridge/event_sink.h"

namespace ludara::shell {

// The page's side of the command channel: the JSON text of {command, args} posted to the "ludara"
// handler is dispatched, and the page's promise is resolved with the result or rejected with
// the refusal. Answers from worker threads are carried back to the main loop first.
void connectCommandChannel(WebKitUserContentManager* manager, const Dispatcher& dispatcher);

// Delivers events to the page. Events wait in one queue so they arrive in the order emitted;
// whatever has piled up by the time the main loop gets to it goes over in one script call,
// because each call can cost a full page update.
//
// The sink lets go of the view when the view is destroyed (closing the main window): a flush
// already posted then finds no view, and later events are dropped.
//
// A stamped sink, for measuring how long events take to reach the page, also hands the page a
// second argument: {originMs, emittedMs: [...], flushedMs}, wall-clock milliseconds of the sink's
// creation (within a millisecond of the engine clock's origin, since the engine starts right after
// it), of each event's emission and of the delivery call. Off in normal runs.
class WebViewEventSink final : public EventSink {
 public:
  // Main thread. The sink must outlive the view.
  explicit WebViewEventSink(WebKitWebView* view, bool stamped = false);
  void emit(std::string_view name, std::string payloadJson) override;

 private:
  struct Waiting {
    std::string name;
    std::string payloadJson;
    double emittedMs;
  };
  static gboolean flush(gpointer self);
  static void detach(WebViewEventSink* self);

  std::mutex m_mutex;
  WebKitWebView* m_view;  // null once the view is gone
  std::vector<Waiting> m_waiting;
  const bool m_stamped;
  const double m_originMs;
};

}  // namespace ludara::shell
