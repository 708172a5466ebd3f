#pragma once
// The Windows conventions the back end follows, kept apart so that tests can check them directly.
#include <string>
#include <string_view>
#include <vector>

namespace talvo::platform {

// The command line of a launch: the program quoted, then each argument as one word by the rules
// that the C runtime and CommandLineToArgvW read back (quotes around words with white space or
// quotes or no characters at all; backslashes doubled only before a quote or the closing quote).
std::string windows_command_line(std::string_view program, const std::vector<std::string>& args);

// The root of the drive that holds `path_text`: "X:\" for a path that starts "X:" (at least three
// bytes long), else "C:\" (relative paths and the extended "\\?\" form included).
std::string windows_drive_root(std::string_view path_text);

}  // namespace talvo::platform
