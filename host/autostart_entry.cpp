// The text of an XDG autostart entry: system-neutral, so its quoting is tested on every build.
#include <string>
#include <string_view>

#include "app_context.h"
#include "platform/login_start.h"
#include "platform/paths.h"

namespace talvo::platform {

std::string desktop_exec_argument(std::string_view argument) {
  // Characters that make an Exec argument need quotes; inside them, these four take a backslash.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`=";
  constexpr std::string_view kEscapedInQuotes = "\"`$\\";
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string quoted = quote ? "\"" : "";
  for (char c : argument) {
    if (c == '%') quoted += '%';  // a literal percent sign, not a field code
    if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
    quoted += c;
  }
  if (quote) quoted += '"';
  // The value is a string: its own escapes come on top of the quoting.
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c;
    }
  }
  return value;
}

std::string autostart_entry(const std::filesystem::path& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=TALVO Desktop\n"
         "Comment=Started at login (Mining, \"Start TALVO when I log in\")\n"
         "Exec=" + desktop_exec_argument(path_to_utf8(program)) + "\n"
         "Icon=" + std::string(kAppIdentifier) + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace talvo::platform
