#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace talvo::platform {

namespace fs = std::filesystem;

const char* const kProgramSuffix = "";

std::optional<fs::path> user_data_folder() {
  // XDG base directories: a relative $XDG_DATA_HOME is invalid and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && fs::path(xdg).is_absolute())
    return fs::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share";
  return std::nullopt;
}

std::optional<fs::path> executable_file() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error || exe.empty()) return std::nullopt;
  return exe;
}

void create_private_dir(const fs::path& dir) {
  std::error_code ignored;
  fs::create_directories(dir.parent_path(), ignored);
  mkdir(dir.c_str(), 0700);
  // A directory from an earlier version, or made by hand, loses the access of group and others. Checked
  // and changed through one open directory: what was checked is what changes, whatever is renamed meanwhile.
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & 077) != 0) fchmod(fd, info.st_mode & 0700);
  close(fd);
}

std::string system_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace talvo::platform
