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

bool autostart_entry_enabled(std::string_view text) {
  bool in_entry = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with('[')) {
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    const auto equals = line.find('=');
    if (!in_entry || equals == std::string_view::npos) continue;
    auto trimmed = [](std::string_view part) {
      const auto first = part.find_first_not_of(" \t");
      return first == std::string_view::npos ? std::string_view() : part.substr(first, part.find_last_not_of(" \t") - first + 1);
    };
    const std::string_view key = trimmed(line.substr(0, equals));
    const std::string_view value = trimmed(line.substr(equals + 1));
    if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false")) return false;
  }
  return true;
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
