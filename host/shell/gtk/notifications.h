#pragma once
// Desktop notifications from the page: WebKit's notification support, answered by the desktop's own
// notifications. The page asks the user once and keeps the answer, so the app's origin is allowed here.
#include <webkit2/webkit2.h>

#include <string>

namespace talvo::shell {

// Allows the app's origin to notify in `context`, and shows the view's notifications through the
// running GApplication. `record`, when not empty (tests only), names a file that gets "title\tbody"
// for each notification shown.
void install_notifications(WebKitWebContext* context, WebKitWebView* view, const std::string& record);

}  // namespace talvo::shell
