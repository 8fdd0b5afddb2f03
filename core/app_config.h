#pragma once

namespace ludara::config {

inline constexpr const char* kProductName = "Ludara";
inline constexpr const char* kVersion = "0.3.0";
// Fixed once released: it also names the folder where the page's local storage lives.
inline constexpr const char* kBundleId = "app.ludara.Ludara";
inline constexpr const char* kWindowTitle = "لودارا";
// Pages are served from memory under this scheme; the page origin is ludara://app.
inline constexpr const char* kScheme = "ludara";
inline constexpr const char* kOrigin = "ludara://app";
inline constexpr const char* kDevPageAddress = "http://localhost:5183/";

// connect-src names only the page's own origin: commands travel through the script message
// handler, which needs no address, and a host such as ipc.localhost would open this machine's
// local servers to the page.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; "
    "style-src 'self' 'unsafe-inline'; img-src 'self' asset: data: blob:; font-src 'self' data:; "
    "media-src 'self' asset: blob:; connect-src 'self'; "
    "object-src 'none'; base-uri 'self'";

struct WindowSpec {
  const char* label;
  const char* page;
  int width, height;
  int minWidth, minHeight;  // 0: none
  bool resizable, decorated, keepAbove, skipTaskbar, visible;
};

inline constexpr WindowSpec kMainWindow{"main", "index.html", 1200, 840, 900, 640,
                                        true, true, false, false, false};
inline constexpr WindowSpec kSplashWindow{"splashscreen", "splash.html", 880, 480, 0, 0,
                                          false, false, true, true, true};

inline constexpr unsigned kSplashFallbackMillis = 10000;

}  // namespace ludara::config
