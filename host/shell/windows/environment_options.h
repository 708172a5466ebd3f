#pragma once
// The options the web view's environment is created with: the app's private scheme (talvo-app://app,
// secure, with an authority) registered, everything else the runtime's default. The SDK's own options
// class needs the Windows Runtime Library, which MinGW-w64 lacks: these are plain COM objects.
#include <WebView2.h>

namespace talvo::shell::windows {

// A new options object with one reference, owned by the caller.
ICoreWebView2EnvironmentOptions* make_environment_options();

}  // namespace talvo::shell::windows
