#pragma once
// Starting the app when the user logs in: an XDG autostart entry on Linux; not available on Windows yet.
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace talvo::platform {

// Whether the entry that starts the app at login is in place.
Result<bool> starts_at_login();

// Puts in place (on) or removes (off) the entry that starts `program` at login; answers the new state.
Result<bool> set_start_at_login(bool on, const std::filesystem::path& program);

// The XDG autostart entry that starts `program`, and one argument of its Exec line, quoted for a desktop
// entry: its reserved characters inside double quotes, with the string escapes applied over that.
std::string autostart_entry(const std::filesystem::path& program);
std::string desktop_exec_argument(std::string_view argument);

}  // namespace talvo::platform
