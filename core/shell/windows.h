#pragma once
#include <webkit2/webkit2.h>

#include <chrono>
#include <deque>
#include <optional>

#include "core/app_config.h"
#include "core/bridge/dispatcher.h"
#include "core/shell/file_transfer.h"
#include "core/shell/page_origin.h"

namespace ludara::shell {

struct ShellOptions {
  // Test runs are driven through WebKit's WebDriver, which may only steer views created for it.
  bool automation = false;
  // Benchmarks time the events' way to the page; see WebViewEventSink.
  bool stampEvents = false;
};

// True for an address of the application's own pages.
bool isOwnPage(const char* uri);
// Where this build's main page comes from.
PageSource mainPageSource();

// The two windows and the web context behind them. Lives for the whole run on the main thread.
class Windows {
 public:
  Windows(const ShellOptions& options, const Dispatcher& dispatcher);
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  WebKitWebView* mainView() const { return m_mainView; }

  // Closes the splash if it is still there, then shows and focuses the main window. Main thread.
  void handOff();
  // Posts handOff() to the main loop after the fallback delay; safe from any thread.
  void handOffLater();
  // Where the page hears that a file it saved was written (see FileTransfer). Main thread.
  void reportSavedFilesTo(std::shared_ptr<EventSink> events) { m_files->reportTo(std::move(events)); }

 private:
  GtkWidget* createWindow(const config::WindowSpec& spec, WebKitWebView* view);
  WebKitWebView* createView(WebKitUserContentManager* manager);
  void load(WebKitWebView* view, const char* page);

  ShellOptions m_options;
  WebKitWebContext* m_context = nullptr;
  WebKitWebView* m_mainView = nullptr;
  GtkWidget* m_main = nullptr;
  GtkWidget* m_splash = nullptr;
  std::optional<FileTransfer> m_files;
  // When the page's process last ended, for the reload limit.
  std::deque<std::chrono::steady_clock::time_point> m_pageEndings;
};

}  // namespace ludara::shell
