#include "core/shell/windows.h"

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <system_error>
#include <thread>

#include "core/fatal.h"
#include "core/shell/asset_scheme.h"
#include "core/shell/camera_permission.h"
#include "core/shell/embedded_assets.h"
#include "core/shell/page_channel.h"

namespace ludara::shell {
namespace {

std::string pageAddress(const char* page, bool embedded) {
  if (!embedded) return std::string(config::kDevPageAddress) + page;
  return std::string(config::kOrigin) + "/" + page;
}

#ifdef LUDARA_DEV_BUILD
constexpr bool kEmbeddedMainPage = false;
#else
constexpr bool kEmbeddedMainPage = true;
#endif

// The colour each page paints first (the splash's navy, the main page's dark brown), given to the
// window and its view so that nothing lighter shows before the page's first paint.
const char* backgroundOf(const config::WindowSpec& spec) {
  return &spec == &config::kSplashWindow ? "#1b2436" : "#141210";
}

void paintBackground(GtkWidget* window, WebKitWebView* view, const char* colour) {
  GdkRGBA rgba;
  gdk_rgba_parse(&rgba, colour);
  webkit_web_view_set_background_color(view, &rgba);
  GtkCssProvider* css = gtk_css_provider_new();
  const std::string rule = std::string("window { background-color: ") + colour + "; }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The windows only ever show the application's own pages; links elsewhere and new windows are
// refused, so nothing from outside can reach the command channel.
gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                        gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (isOwnPage(uri)) return FALSE;
  // The page's download links lead here first; what it made is saved, never shown in its place.
  if (isPageMade(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GdkPixbuf* windowIcon() {
  const EmbeddedAsset* icon = findAsset("icons/32x32.png");
  if (!icon) return nullptr;
  GInputStream* packed = g_memory_input_stream_new_from_data(icon->gzipData,
                                                              static_cast<gssize>(icon->gzipSize), nullptr);
  GConverter* gunzip = G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
  GInputStream* png = g_converter_input_stream_new(packed, gunzip);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(png, nullptr, nullptr);
  g_object_unref(png);
  g_object_unref(gunzip);
  g_object_unref(packed);
  return pixbuf;
}

WebKitWebView* viewForAutomation(WebKitAutomationSession*, gpointer data) {
  return static_cast<Windows*>(data)->mainView();
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::kProductName);
  webkit_application_info_set_version(info, 0, 3, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(viewForAutomation), data);
}

const char* endingReason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "it ran out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "it was ended";
  }
  return "unknown reason";
}

// A page whose process ends again and again (a driver or a page that cannot start) is not
// loaded for ever: after the third ending within a minute the window says so instead.
constexpr std::size_t kPageEndingsAllowed = 2;
constexpr std::chrono::seconds kPageEndingWindow{60};

// The window's content becomes one Arabic line; the view is kept alive for those who hold it.
void showPageLost(WebKitWebView* view) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (!GTK_IS_WINDOW(window)) return;
  g_object_ref(view);
  gtk_container_remove(GTK_CONTAINER(window), GTK_WIDGET(view));
  GtkWidget* label = gtk_label_new(nullptr);
  // Light on the window's dark background, as the page's own text is.
  gtk_label_set_markup(GTK_LABEL(label),
                       "<span foreground=\"#efe6d4\" size=\"x-large\">تعذّر تشغيل واجهة التطبيق مرّةً بعد مرّة. "
                       "أغلق التطبيق وافتحه من جديد؛ تقدّمك محفوظ.</span>");
  gtk_widget_set_direction(label, GTK_TEXT_DIR_RTL);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
  gtk_container_add(GTK_CONTAINER(window), label);
  gtk_widget_show(label);
}

// A page whose process has died shows its last picture forever while the Core runs on; loading
// it again brings the application back with its stored progress and settings.
void onPageProcessEnded(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto& endings = *static_cast<std::deque<std::chrono::steady_clock::time_point>*>(data);
  const auto now = std::chrono::steady_clock::now();
  while (!endings.empty() && now - endings.front() > kPageEndingWindow) endings.pop_front();
  if (endings.size() >= kPageEndingsAllowed) {
    std::fprintf(stderr, "ludara: the page's process ended (%s), the third time within a minute; not loading it again\n",
                 endingReason(reason));
    showPageLost(view);
    return;
  }
  endings.push_back(now);
  std::fprintf(stderr, "ludara: the page's process ended (%s); loading the page again\n", endingReason(reason));
  webkit_web_view_load_uri(view, pageAddress(config::kMainWindow.page, kEmbeddedMainPage).c_str());
}

// Start-up (the splash and its view, the page's first load) leaves freed blocks all through the
// heap that glibc keeps for later; once the main window is up they are handed back to the system.
gboolean trimHeap(gpointer) {
  malloc_trim(0);
  return G_SOURCE_REMOVE;
}

gboolean runHandOff(gpointer data) {
  static_cast<Windows*>(data)->handOff();
  return G_SOURCE_REMOVE;
}

// Past 20 MB of its own the page's process drops what it can rebuild (unused fonts, styles and
// dead resources, freed heap pages); only past 80 MB does it release memory as under real
// pressure. Never killed for its size: the page may hold a take being graded. Checked every thirty
// seconds, not more often: each check reads the process's memory map on the page's main thread
// (10-20 ms) and each release repaints the whole screen, and both made a take's marks late.
WebKitMemoryPressureSettings* pageMemoryPressure() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, 100);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.2);
  webkit_memory_pressure_settings_set_strict_threshold(settings, 0.8);
  webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
  webkit_memory_pressure_settings_set_poll_interval(settings, 30);
  return settings;
}

}  // namespace

bool isOwnPage(const char* uri) { return isOwnPageAddress(uri ? uri : "", mainPageSource()); }

PageSource mainPageSource() { return kEmbeddedMainPage ? PageSource::Embedded : PageSource::DevServer; }

Windows::Windows(const ShellOptions& options, const Dispatcher& dispatcher) : m_options(options) {
  std::string dataDir = std::string(g_get_user_data_dir()) + "/" + config::kBundleId;
  std::string cacheDir = std::string(g_get_user_cache_dir()) + "/" + config::kBundleId;
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
      "base-data-directory", dataDir.c_str(), "base-cache-directory", cacheDir.c_str(), nullptr);
  WebKitMemoryPressureSettings* pressure = pageMemoryPressure();
  m_context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                              "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(data);
  // One local application with its pages in memory already: no back-forward page cache and the
  // smallest memory cache, rather than a browser's.
  webkit_web_context_set_cache_model(m_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  registerAssetScheme(m_context);
  if (m_options.automation) {
    webkit_web_context_set_automation_allowed(m_context, TRUE);
    g_signal_connect(m_context, "automation-started", G_CALLBACK(onAutomationStarted), this);
  }
  if (GdkPixbuf* icon = windowIcon()) {
    gtk_window_set_default_icon(icon);
    g_object_unref(icon);
  }

  WebKitUserContentManager* mainContent = webkit_user_content_manager_new();
  connectCommandChannel(mainContent, dispatcher);
  m_mainView = createView(mainContent);
  enableCamera(m_mainView, m_options.automation);
  g_signal_connect(m_mainView, "web-process-terminated", G_CALLBACK(onPageProcessEnded), &m_pageEndings);
  m_main = createWindow(config::kMainWindow, m_mainView);
  g_signal_connect(m_main, "destroy", G_CALLBACK(gtk_widget_destroyed), &m_main);
  g_signal_connect(m_main, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  m_files.emplace(m_context, m_mainView);
  load(m_mainView, config::kMainWindow.page);

  WebKitWebView* splashView = createView(webkit_user_content_manager_new());
  m_splash = createWindow(config::kSplashWindow, splashView);
  g_signal_connect(m_splash, "destroy", G_CALLBACK(gtk_widget_destroyed), &m_splash);
  webkit_web_view_load_uri(splashView, pageAddress(config::kSplashWindow.page, true).c_str());
  gtk_widget_show_all(m_splash);
}

WebKitWebView* Windows::createView(WebKitUserContentManager* manager) {
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context,
                                            "user-content-manager", manager,
                                            "is-controlled-by-automation", m_options.automation, nullptr));
  g_object_unref(manager);
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), nullptr);
  return view;
}

GtkWidget* Windows::createWindow(const config::WindowSpec& spec, WebKitWebView* view) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(window);
  gtk_window_set_title(w, config::kWindowTitle);
  gtk_window_set_role(w, spec.label);
  gtk_window_set_default_size(w, spec.width, spec.height);
  if (!spec.resizable) gtk_widget_set_size_request(window, spec.width, spec.height);
  if (spec.minWidth > 0) {
    GdkGeometry hints{};
    hints.min_width = spec.minWidth;
    hints.min_height = spec.minHeight;
    gtk_window_set_geometry_hints(w, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(w, spec.resizable);
  gtk_window_set_decorated(w, spec.decorated);
  gtk_window_set_keep_above(w, spec.keepAbove);
  gtk_window_set_skip_taskbar_hint(w, spec.skipTaskbar);
  gtk_window_set_skip_pager_hint(w, spec.skipTaskbar);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  paintBackground(window, view, backgroundOf(spec));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  return window;
}

void Windows::load(WebKitWebView* view, const char* page) {
  webkit_web_view_load_uri(view, pageAddress(page, kEmbeddedMainPage).c_str());
}

void Windows::handOff() {
  if (m_splash) gtk_widget_destroy(m_splash);  // clears m_splash through its destroy handler
  if (m_main) {
    gtk_widget_show(m_main);
    gtk_window_present(GTK_WINDOW(m_main));
  }
  g_idle_add_full(G_PRIORITY_LOW, trimHeap, nullptr, nullptr);
}

void Windows::handOffLater() {
  try {
    std::thread([this] {
      std::this_thread::sleep_for(std::chrono::milliseconds(config::kSplashFallbackMillis));
      g_main_context_invoke(nullptr, runHandOff, this);
    }).detach();
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
}

}  // namespace ludara::shell
