#pragma once
// The window `main`: the web view on the app's start page, its policies and the window-destroyed rule.
#include <string>

namespace talvo {
struct AppContext;
struct Procs;
}  // namespace talvo

namespace talvo::shell {

struct ShellOptions {
  bool automation = false;  // accept WebDriver sessions (tests only)
  std::string notification_record;  // a file that records each notification shown (tests only)
  std::string file_chooser_answer;  // a path every file chooser answers at once (tests only)
};

// Opens the window and runs until it is closed; answers the process exit status. Ends the process with a
// message when the window cannot be built.
int run_main_window(AppContext& app, Procs& procs, const ShellOptions& options);

}  // namespace talvo::shell
