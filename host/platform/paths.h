#pragma once
// Where the system keeps per-user data and where this executable lives.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvo::platform {

// Suffix of program files ("" on POSIX systems).
extern const char* const kProgramSuffix;

// The per-user folder for application data; none when it cannot be determined.
std::optional<std::filesystem::path> user_data_folder();

// The running executable's file; none when it cannot be determined.
std::optional<std::filesystem::path> executable_file();

// The directory that holds the running executable; none when it cannot be determined.
inline std::optional<std::filesystem::path> executable_dir() {
  auto file = executable_file();
  return file ? std::optional(file->parent_path()) : std::nullopt;
}

// Paths as UTF-8 text and back (the page's and the tools' texts are UTF-8 on every system).
inline std::string path_to_utf8(const std::filesystem::path& path) {
  auto text = path.u8string();
  return std::string(text.begin(), text.end());
}
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Creates `dir` and its parents (errors ignored); `dir` itself is made, or left, reachable by the current
// user only. It holds the wallet's keystore and the children's logs.
void create_private_dir(const std::filesystem::path& dir);

// The text of a failed system call: "{system message} (os error {code})".
std::string system_error_text(int code);

}  // namespace talvo::platform
