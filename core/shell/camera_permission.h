#pragma once
#include <webkit2/webkit2.h>

namespace ludara::shell {

// The camera mirror is the only thing that asks for capture: video alone, from the application's
// own page. Everything else (the microphone through the page, other pages) is refused.
bool allowsCapture(const char* pageUri, bool video, bool audio);

// Turns on camera capture in the main view and answers its permission requests one by one, never
// remembering a yes. Test runs get WebKit's synthetic camera, since the machines have none.
void enableCamera(WebKitWebView* view, bool mockDevices);

}  // namespace ludara::shell
