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

// Whether `program_path` names a batch file (".bat" or ".cmd" in any letter case; Windows drops trailing dots
// and spaces from file names). CreateProcessW runs those through cmd.exe, which reads the command line again
// by its own rules: no quoting protects an argument from its special characters, so they are never launched.
bool is_batch_file(std::string_view program_path);

// The root of the drive that holds `path_text`: "X:\" for a path that starts "X:" (at least three
// bytes long), else "C:\" (relative paths and the extended "\\?\" form included).
std::string windows_drive_root(std::string_view path_text);

}  // namespace talvo::platform
