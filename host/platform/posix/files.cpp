#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace talvo::platform {

Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes) {
  using R = Result<std::filesystem::path>;
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return R::failure(system_error_text(errno));
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      close(fd);
      return R::failure(system_error_text(code));
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (close(fd) != 0) return R::failure(system_error_text(errno));
  return file;
}

}  // namespace talvo::platform
