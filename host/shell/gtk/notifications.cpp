#include "notifications.h"

#include <gio/gio.h>

#include <fstream>

#include "app_origin.h"

namespace talvo::shell {
namespace {

// Lives as long as the process: the view's signals may fire until the window is gone.
std::string& record_path() {
  static std::string path;
  return path;
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;  // WebKit's default: denied
  webkit_permission_request_allow(request);  // the page asked the user before it asked for this
  return TRUE;
}

gboolean on_show_notification(WebKitWebView*, WebKitNotification* notification, gpointer) {
  const char* title = webkit_notification_get_title(notification);
  const char* body = webkit_notification_get_body(notification);
  GNotification* shown = g_notification_new(title ? title : "");
  if (body) g_notification_set_body(shown, body);
  // One notification per title: a newer one replaces the last of its kind instead of piling up.
  if (GApplication* application = g_application_get_default())
    g_application_send_notification(application, title, shown);
  g_object_unref(shown);
  if (!record_path().empty())
    std::ofstream(record_path(), std::ios::app) << (title ? title : "") << '\t' << (body ? body : "") << '\n';
  return TRUE;
}

}  // namespace

void install_notifications(WebKitWebContext* context, WebKitWebView* view, const std::string& record) {
  record_path() = record;
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(std::string(kOrigin).c_str());
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(origin);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), nullptr);
}

}  // namespace talvo::shell
