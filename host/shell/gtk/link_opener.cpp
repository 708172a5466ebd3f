/*
 * Carries link clicks from the page to the desktop. An injected script posts each link as a string
 * on a message channel, and the handler launches it once the view's current page and the link's
 * scheme both pass.
 */
#include "link_opener.h"

#include <string>

#include "app_origin.h"
#include "app_script.h"
#include "bridge/page_scripts.h"
#include "links.h"

namespace talvo::shell {
namespace {

void on_link(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  const char* page = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view));
  // These checks come before the string is allocated, so returning here leaves nothing to free.
  if (!page || !is_app_uri(page) || !jsc_value_is_string(message)) return;
  char* uri = jsc_value_to_string(message);
  // The page is trusted only so far: the scheme is checked again before anything is launched.
  if (is_openable_link(uri)) {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
      g_warning("cannot open %s: %s", uri, error->message);
      g_error_free(error);
    }
  }
  g_free(uri);
}

}  // namespace

void install_link_opener(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  inject_app_script(content, link_opener_script(kWebKitPost).c_str());
  const std::string signal = std::string("script-message-received::") + kLinkChannel;
  // Connected before the channel is registered, so no message can arrive without a listener; the
  // signal detail limits it to this channel.
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_link), view);
  webkit_user_content_manager_register_script_message_handler(content, kLinkChannel);
}

}  // namespace talvo::shell
