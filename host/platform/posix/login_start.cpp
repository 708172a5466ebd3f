#include "platform/login_start.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "app_id.h"
#include "platform/files.h"

namespace talvo::platform {
namespace {

namespace fs = std::filesystem;

// $XDG_CONFIG_HOME/autostart (an absolute one only), else ~/.config/autostart: the entry named after the app.
Result<fs::path> entry_file() {
  fs::path config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && fs::path(xdg).is_absolute()) {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    config = fs::path(home) / ".config";
  } else {
    return Result<fs::path>::failure("cannot find your configuration folder (HOME is not set)");
  }
  return config / "autostart" / (std::string(kAppIdentifier) + ".desktop");
}

// The program file to start: the running program's own, or, when that was replaced (a package upgrade
// leaves the kernel naming it "... (deleted)"), the file now at its path. None when no file is there.
std::optional<fs::path> existing_program(const fs::path& program) {
  constexpr std::string_view kReplaced = " (deleted)";
  std::error_code error;
  if (fs::is_regular_file(program, error)) return program;
  const std::string name = program.string();
  if (!name.ends_with(kReplaced)) return std::nullopt;
  fs::path now(name.substr(0, name.size() - kReplaced.size()));
  return fs::is_regular_file(now, error) ? std::optional(now) : std::nullopt;
}

}  // namespace

Result<bool> starts_at_login() {
  auto file = entry_file();
  if (!file) return Result<bool>::failure(file.error());
  std::error_code error;
  if (!fs::exists(fs::symlink_status(*file, error))) return false;
  // What the desktop will do: an entry it was told to skip does not start the app.
  // Read as the desktop reads it (through a link too); an entry is a few lines, so a bounded read.
  constexpr std::size_t kEntryBudget = 64 << 10;
  std::ifstream in(*file, std::ios::binary);
  if (!in) return Result<bool>::failure("could not read " + path_to_utf8(*file) + ": check that it is a file you can read");
  std::string text(kEntryBudget, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return autostart_entry_enabled(text);
}

Result<bool> set_start_at_login(bool on, const fs::path& program) {
  using R = Result<bool>;
  auto file = entry_file();
  if (!file) return R::failure(file.error());
  std::error_code error;
  if (!on) {
    fs::remove(*file, error);
    if (error) return R::failure("could not remove " + path_to_utf8(*file) + ": " + error.message());
    return false;
  }
  auto start = existing_program(program);
  if (!start)
    return R::failure("this program's file " + path_to_utf8(program) +
                      " is no longer there (replaced or removed): start TALVO again, then turn this on");
  fs::create_directories(file->parent_path(), error);
  if (error) return R::failure("could not create " + path_to_utf8(file->parent_path()) + ": " + error.message());
  auto written = write_file(*file, autostart_entry(*start));
  if (!written) return R::failure("could not write " + path_to_utf8(*file) + ": " + written.error());
  return true;
}

}  // namespace talvo::platform
