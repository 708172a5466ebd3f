#pragma once
// What the Windows program tells the user when it cannot show its window.
#include <string>

namespace talvo::shell::windows {

// The exit status when the Microsoft Edge WebView2 Runtime is missing (1 is any other failure to start).
inline constexpr int kExitNoRuntime = 2;

// Where the runtime comes from, in plain words.
std::string missing_runtime_message();

// Shows `text` in a message box, or writes it to standard error when `to_stderr` (the tests' switch
// --stderr-messages).
void tell_user(const std::string& text, bool to_stderr);

}  // namespace talvo::shell::windows
