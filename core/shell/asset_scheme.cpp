/*
 * Answers requests for the application's scheme from gzip data linked into the executable.
 * Registration hands WebKit serveAsset, which looks the path up with findAsset and ends the
 * request with a not-found error or with a response that is unpacked as it is read. The policy
 * headers are the same for each served asset; the content type comes from its table entry.
 */
#include "core/shell/asset_scheme.h"

#include "core/app_config.h"
#include "core/shell/embedded_assets.h"

namespace ludara::shell {
namespace {

void failRequest(WebKitURISchemeRequest* request, const char* path) {
  GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page: %s", path);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serveAsset(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A null path becomes "", which findAsset maps to index.html rather than to a miss.
  const EmbeddedAsset* asset = findAsset(path ? path : "");
  if (!asset) {
    failRequest(request, path ? path : "");
    return;
  }
  // The stream neither copies nor frees these bytes (null destroy notify), so they must outlive
  // it, as data linked into the executable does.
  GInputStream* packed = g_memory_input_stream_new_from_data(asset->gzipData,
                                                              static_cast<gssize>(asset->gzipSize), nullptr);
  GConverter* gunzip = G_CONVERTER(g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP));
  GInputStream* body = g_converter_input_stream_new(packed, gunzip);
  // -1 means the length is unknown: gzipSize counts the packed bytes, not the unpacked ones sent.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, -1);
  // Setting headers replaces all of them, so the content type goes in the same set; without it
  // scripts are refused as "nosniff".
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset->mime);
  soup_message_headers_append(headers, "Content-Security-Policy", config::kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, asset->mime);
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only the local references; headers is not among them because the response took
  // ownership of it.
  g_object_unref(response);
  g_object_unref(body);
  g_object_unref(gunzip);
  g_object_unref(packed);
}

}  // namespace

void registerAssetScheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, config::kScheme, serveAsset, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kScheme);
}

}  // namespace ludara::shell
