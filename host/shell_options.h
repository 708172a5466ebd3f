#pragma once
// What the command line tells a shell, read the same way for every shell. The tests' switches are
// honoured only with --automation, which only a profile that allows automation accepts.
#include <chrono>
#include <optional>
#include <string>

namespace talvo {

struct ShellOptions {
  bool automation = false;  // accept WebDriver sessions (tests only)
  bool stderr_messages = false;  // tell the user on standard error instead of in a message box (tests)
  std::string notification_record;  // a file that records each notification shown (tests only)
  std::string file_chooser_answer;  // a path every file chooser answers at once (tests only)
  std::optional<std::chrono::milliseconds> relay_post_limit;  // a shorter relay POST limit (tests only)
};

// Reads `argv`; `automation_allowed` is the build profile's. Unknown arguments are left alone.
ShellOptions parse_shell_options(int argc, const char* const* argv, bool automation_allowed);

}  // namespace talvo
