#pragma once
// Page scripts the host injects: top frame only, at document start, and only into the app's own origin.
#include <webkit2/webkit2.h>

#include "app_origin.h"

namespace talvo::shell {

inline void inject_app_script(WebKitUserContentManager* content, const char* source) {
  const char* allow[] = {kOriginPattern, nullptr};
  WebKitUserScript* script = webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

}  // namespace talvo::shell
