/*
 * Words the missing-runtime notice and delivers error texts to standard error or to a message box.
 */
#include "user_message.h"

#include <windows.h>

#include <cstdio>

#include "platform/windows/win_text.h"
#include "window_frame.h"

namespace talvo::shell::windows {

std::string missing_runtime_message() {
  return "TALVO Desktop needs the Microsoft Edge WebView2 Runtime to show its window, and it is not "
         "installed on this computer.\n\n"
         "Download and install the Evergreen WebView2 Runtime (the \"Evergreen Bootstrapper\") from this page, "
         "then start TALVO Desktop again:\n"
         "https://developer.microsoft.com/microsoft-edge/webview2/";
}

void tell_user(const std::string& text, bool to_stderr) {
  if (to_stderr) {
    std::fprintf(stderr, "talvo-desktop: %s\n", text.c_str());
    std::fflush(stderr);
    return;
  }
  // Text that is not convertible to UTF-16 falls back to a general sentence, so the box is not
  // blank.
  const auto wide = platform::wide_from_utf8(text).value_or(L"TALVO Desktop cannot start.");
  const auto title = platform::wide_from_utf8(kWindowTitle).value_or(L"");
  // Has no owner window, so it works before one exists; the call blocks until the user dismisses
  // it.
  MessageBoxW(nullptr, wide.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace talvo::shell::windows
