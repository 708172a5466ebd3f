#include "platform/login_start.h"

#include <cstdlib>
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

}  // namespace

Result<bool> starts_at_login() {
  auto file = entry_file();
  if (!file) return Result<bool>::failure(file.error());
  std::error_code error;
  return fs::exists(fs::symlink_status(*file, error));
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
  fs::create_directories(file->parent_path(), error);
  if (error) return R::failure("could not create " + path_to_utf8(file->parent_path()) + ": " + error.message());
  auto written = write_file(*file, autostart_entry(program));
  if (!written) return R::failure("could not write " + path_to_utf8(*file) + ": " + written.error());
  return true;
}

}  // namespace talvo::platform
