#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"

namespace talvo::platform {

Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes) {
  using R = Result<std::filesystem::path>;
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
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

Result<FileTail> read_file_tail(const std::filesystem::path& file, std::size_t budget) {
  using R = Result<FileTail>;
  // No blocking on a named pipe: it is refused below like any file that is not regular.
  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return R::failure(system_error_text(errno));
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  struct stat info {};
  if (fstat(fd, &info) != 0) return R::failure(system_error_text(errno));
  if (!S_ISREG(info.st_mode)) return R::failure(system_error_text(EINVAL));
  if ((info.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) return R::failure(system_error_text(errno));

  auto size = static_cast<std::size_t>(info.st_size);
  FileTail tail;
  off_t at = static_cast<off_t>(size > budget ? size - budget : 0);
  tail.cut = at > 0;
  tail.bytes.resize(budget);
  std::size_t got = 0;
  while (got < budget) {
    ssize_t n = pread(fd, tail.bytes.data() + got, budget - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return R::failure(system_error_text(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  tail.bytes.resize(got);
  return tail;
}

}  // namespace talvo::platform
