#pragma once
#include <webkit2/webkit2.h>

#include <memory>

#include "core/bridge/event_sink.h"

namespace ludara::shell {

// Only what the page made itself — a blob of its own origin, or inline data — may be saved:
// anything else would be the network reaching the disk through the application.
bool isPageMade(const char* uri);

// The page saves its files (the backup) through download links and opens them through file
// inputs, so the same code works in a browser. A download started by the main view's own page is
// written where the student chooses in GTK's save dialog, and nothing is written when the dialog
// is cancelled; any other download is refused. When a download of the page ends, the page hears
// `file://saved` with `path` (where it was written, or null) and `cancelled` (the student closed
// the dialog), so it can say where the file went. File inputs of the view are answered with GTK's
// open dialog, in the interface's language. Main thread; lives as long as the context and the view.
class FileTransfer {
 public:
  FileTransfer(WebKitWebContext* context, WebKitWebView* view);
  FileTransfer(const FileTransfer&) = delete;
  FileTransfer& operator=(const FileTransfer&) = delete;

  WebKitWebView* view() const { return m_view; }
  // Where the end of each saved download is told; none until set.
  void reportTo(std::shared_ptr<EventSink> events) { m_events = std::move(events); }
  void reportSaved(const char* path, bool cancelled) const;

 private:
  WebKitWebView* m_view;
  std::shared_ptr<EventSink> m_events;
};

}  // namespace ludara::shell
