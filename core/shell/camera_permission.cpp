/*
 * Turns on media streams for a web view and answers each capture request through allowsCapture,
 * from the view's current address, the devices asked for and the main page's source.
 */
#include "core/shell/camera_permission.h"

#include "core/shell/windows.h"

namespace ludara::shell {
namespace {

gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;  // WebKit's default: refuse
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const bool video = webkit_user_media_permission_is_for_video_device(media);
  const bool audio = webkit_user_media_permission_is_for_audio_device(media);
  // The address can be null before anything is loaded; it is then judged as "".
  const char* uri = webkit_web_view_get_uri(view);
  if (allowsCapture(uri ? uri : "", video, audio, mainPageSource())) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  // TRUE marks the request as answered, so WebKit's default handler does not run.
  return TRUE;
}

}  // namespace

void enableCamera(WebKitWebView* view, bool mockDevices) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, mockDevices);
  g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
}

}  // namespace ludara::shell
