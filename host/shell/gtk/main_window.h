#pragma once
// The window `main`: the web view on the app's start page, its policies and the window-destroyed rule.
#include "shell_options.h"

namespace talvo {
struct AppContext;
struct Procs;
}  // namespace talvo

namespace talvo::shell {

// Opens the window and runs until it is closed; answers the process exit status. Ends the process with a
// message when the window cannot be built.
int run_main_window(AppContext& app, Procs& procs, const ShellOptions& options);

}  // namespace talvo::shell
