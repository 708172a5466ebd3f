#pragma once
// Where the system keeps per-user data and where this executable lives.
#include <filesystem>
#include <optional>
#include <string>

namespace talvo::platform {

// Suffix of program files ("" on POSIX systems).
extern const char* const kProgramSuffix;

// The per-user folder for application data; none when it cannot be determined.
std::optional<std::filesystem::path> user_data_folder();

// The directory that holds the running executable; none when it cannot be determined.
std::optional<std::filesystem::path> executable_dir();

// Creates `dir` and its parents (errors ignored); `dir` itself is made, or left, reachable by the current
// user only. It holds the wallet's keystore and the children's logs.
void create_private_dir(const std::filesystem::path& dir);

// The text of a failed system call: "{system message} (os error {code})".
std::string system_error_text(int code);

}  // namespace talvo::platform
