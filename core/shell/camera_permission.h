#pragma once
#include <webkit2/webkit2.h>

namespace ludara::shell {

// Turns on camera capture in the main view and answers its permission requests one by one, never
// remembering a yes. Test runs get WebKit's synthetic camera, since the machines have none.
void enableCamera(WebKitWebView* view, bool mockDevices);

}  // namespace ludara::shell
