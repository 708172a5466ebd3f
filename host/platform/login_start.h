#pragma once
// Starting the app when the user logs in: an XDG autostart entry on Linux, a value of the user's Run key
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run) on Windows.
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace talvo::platform {

#ifdef _WIN32
// The Run key's value that starts the app: named after it, its data the program's path in quotes.
inline constexpr const wchar_t* kLoginEntryName = L"TALVO Desktop";
#endif

// Whether the entry that starts the app at login is in place.
Result<bool> starts_at_login();

// Puts in place (on) or removes (off) the entry that starts `program` at login; answers the new state.
Result<bool> set_start_at_login(bool on, const std::filesystem::path& program);

// The XDG autostart entry that starts `program`, and one argument of its Exec line, quoted for a desktop
// entry: its reserved characters inside double quotes, with the string escapes applied over that.
std::string autostart_entry(const std::filesystem::path& program);
std::string desktop_exec_argument(std::string_view argument);

// Whether the desktop starts an autostart entry of this text at login: not when its [Desktop Entry]
// group says Hidden=true or X-GNOME-Autostart-enabled=false (as a desktop's own settings write it).
bool autostart_entry_enabled(std::string_view text);

}  // namespace talvo::platform
