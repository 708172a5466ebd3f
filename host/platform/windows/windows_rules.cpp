/*
 * Builds command lines that split back into the same words, and judges path text by its characters
 * alone, without asking the system. windows_command_line passes the program and then each argument
 * through append_word.
 */
#include "platform/windows/windows_rules.h"

namespace talvo::platform {

namespace {
void append_word(std::string& line, std::string_view word, bool always_quote) {
  if (!always_quote && !word.empty() && word.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    line += word;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : word) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: there each one is doubled, and the quote escaped.
    line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    // With one backslash before a quote, 1 * 2 + 1 = 3 were written; before another character,
    // just the one.
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');  // they stand before the closing quote
  line += '"';
}
}  // namespace

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string line;
  append_word(line, program, true);
  for (const auto& arg : args) {
    line += ' ';
    append_word(line, arg, false);
  }
  return line;
}

bool is_batch_file(std::string_view program_path) {
  // For "run.BAT. " the name is cut to "run.BAT", whose last four characters lowercase to ".bat".
  auto name_end = program_path.find_last_not_of(". ");
  if (name_end == std::string_view::npos) return false;
  auto name = program_path.substr(0, name_end + 1);
  if (name.size() < 4) return false;
  std::string extension;
  for (char c : name.substr(name.size() - 4)) extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension == ".bat" || extension == ".cmd";
}

std::string windows_drive_root(std::string_view path_text) {
  if (path_text.size() >= 3 && path_text[1] == ':') return std::string(1, path_text[0]) + ":\\";
  return "C:\\";
}

}  // namespace talvo::platform
