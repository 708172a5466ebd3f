#pragma once
// Hands the page's new-window links to the system's default handler, so the window keeps the page.
#include <webkit2/webkit2.h>

namespace talvo::shell {

// Injects the click listener into `view`'s app pages and opens the links it reports.
void install_link_opener(WebKitWebView* view);

}  // namespace talvo::shell
