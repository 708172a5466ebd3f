/*
 * Answers web view requests for the app scheme from the asset table, inside the request callback
 * itself. Registration binds the scheme to one handler, which looks up the path. A found file and
 * a 404 then share one finishing step, so both carry the same content security policy.
 */
#include "asset_scheme.h"

#include <optional>
#include <string>

#include "app_origin.h"
#include "asset_table.h"
#include "page_assets.h"

namespace talvo::shell {
namespace {

void finish(WebKitURISchemeRequest* request, guint status, const char* reason, const char* content_type,
            std::string body) {
  gsize size = body.size();
  // The stream is read after this function returns, so it gets a heap copy of the body, which
  // GBytes takes over and frees. An empty body becomes a null pointer with size 0, which GBytes
  // accepts.
  GBytes* bytes = g_bytes_new_take(g_memdup2(body.data(), size), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  // The same type as a header too, so the page's own fetches see what they got.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type);
  const std::string policy(content_security_policy());
  soup_message_headers_replace(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The response and stream hold their own references to what they use; these calls drop only the
  // ones made here.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A foreign URI or null path skips the lookup and ends in the same 404 as an unknown file.
  std::optional<std::string> body = is_app_uri(uri) && path ? read_asset(path) : std::nullopt;
  if (body) {
    finish(request, 200, "OK", content_type_for(path), std::move(*body));
  } else {
    finish(request, 404, "Not Found", "text/plain; charset=utf-8", "not found");
  }
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace talvo::shell
