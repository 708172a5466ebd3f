// TALVO Desktop for Windows: the window on the embedded page (WebView2), the command bridge and the
// child registry.
#include <chrono>
#include <string_view>

#include "app_context.h"
#include "log_bound.h"
#include "main_window.h"
#include "procs.h"

int main(int argc, char** argv) {
  talvo::shell::windows::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    // A program of the GUI subsystem has no console: tests read its messages from standard error.
    if (std::string_view(argv[i]) == "--stderr-messages") options.stderr_messages = true;
  }
  talvo::AppContext app = talvo::AppContext::from_system();
  talvo::Procs procs;
  // Children write their logs for as long as they run: the keeper holds each to its bound meanwhile.
  const auto logs = talvo::role_logs(app);
  talvo::LogKeeper log_keeper([&logs] { return logs; }, talvo::kChildLogBound, talvo::kLogCheckPeriod);
  return talvo::shell::windows::run_main_window(app, procs, options);
}
