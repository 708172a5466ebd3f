// TALVO Desktop for Windows: the window on the embedded page (WebView2), the command bridge and the
// child registry.
#include <chrono>
#include <string>
#include <string_view>

#include "answering_file_chooser.h"
#include "app_context.h"
#include "build_profile.h"
#include "log_bound.h"
#include "main_window.h"
#include "procs.h"

int main(int argc, char** argv) {
  talvo::shell::windows::ShellOptions options;
  bool automation = false;
  std::string file_chooser_answer;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A program of the GUI subsystem has no console: tests read its messages from standard error.
    if (arg == "--stderr-messages") options.stderr_messages = true;
    // Tests answer every file chooser with this path instead of a person; honoured only under automation.
    if (talvo::profile::kAutomation && arg == "--automation") automation = true;
    if (arg.starts_with(talvo::kFileChooserAnswerSwitch))
      file_chooser_answer = arg.substr(talvo::kFileChooserAnswerSwitch.size());
  }
  if (automation) options.file_chooser_answer = file_chooser_answer;
  talvo::AppContext app = talvo::AppContext::from_system();
  talvo::Procs procs;
  // Children write their logs for as long as they run: the keeper holds each to its bound meanwhile.
  const auto logs = talvo::role_logs(app);
  talvo::LogKeeper log_keeper([&logs] { return logs; }, talvo::kChildLogBound, talvo::kLogCheckPace);
  return talvo::shell::windows::run_main_window(app, procs, options);
}
