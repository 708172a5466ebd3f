#pragma once
// The Windows window: a Win32 frame with a WebView2 controller on the app's start page.
#include "shell_options.h"

namespace talvo {
struct AppContext;
struct Procs;
}  // namespace talvo

namespace talvo::shell::windows {

// Opens the window and runs until it is closed; answers the process exit status (kExitNoRuntime when
// the WebView2 runtime is missing).
int run_main_window(AppContext& app, Procs& procs, const ShellOptions& options);

}  // namespace talvo::shell::windows
