/*
 * Opens each file without following a link in the last path component, tests the open descriptor
 * with fstat, and only then empties, narrows or reads it. write_file gets its descriptor from
 * open_own_file and loops until the last byte is out. read_file_tail and OwnOpenFile open for
 * themselves, never create a file, and apply the same test: regular, exactly one name. Their reads
 * and writes carry explicit offsets, so the descriptor's own position plays no part.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paths.h"
#include "platform/posix/own_file.h"

namespace talvo::platform {

Result<int> open_own_file(const std::filesystem::path& file, mode_t mode, bool append) {
  using R = Result<int>;
  // O_NONBLOCK: opening a named pipe with no reader fails at once (ENXIO) instead of waiting for one.
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0), mode);
  // O_NOFOLLOW turns a link into ELOOP; both codes mean something else stands in the file's place,
  // so they share its text.
  if (fd < 0) return R::failure(errno == ENXIO || errno == ELOOP ? not_own_file_text(file) : system_error_text(errno));
  // The text is built by the caller before this body runs, so close cannot overwrite the errno it
  // was made from.
  auto fail = [fd](std::string text) {
    close(fd);
    return R::failure(std::move(text));
  };
  struct stat info {};
  if (fstat(fd, &info) != 0) return fail(system_error_text(errno));
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return fail(not_own_file_text(file));
  // Rights are only taken away, never added: with mode 0600, a 0644 file has 044 too much and
  // becomes 0600, while a 0400 file stays as it is.
  if ((info.st_mode & 07777 & ~mode) != 0 && fchmod(fd, info.st_mode & mode) != 0) return fail(system_error_text(errno));
  // Emptied here rather than with O_TRUNC at the open, which would wipe a file with a second name
  // before the check could refuse it.
  if (ftruncate(fd, 0) != 0) return fail(system_error_text(errno));
  // The child inherits the open file: its writes block as a regular file's always do.
  int flags = fcntl(fd, F_GETFL);
  // Only the non-blocking flag is cleared, so O_APPEND stays in force.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(system_error_text(errno));
  return fd;
}

Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes) {
  using R = Result<std::filesystem::path>;
  auto opened = open_own_file(file, 0644, false);
  if (!opened) return R::failure(opened.error());
  int fd = *opened;
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may set errno itself.
      int code = errno;
      close(fd);
      return R::failure(system_error_text(code));
    }
    // A write may take only part of the bytes; the next round sends the rest.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  // Some file systems report a failed write only at close, so success is not claimed before it.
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
  // A second name (a hard link) may be another file of the user's that the narrowing below would change.
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1) return R::failure(not_own_file_text(file));
  if ((info.st_mode & 077) != 0 && fchmod(fd, 0600) != 0) return R::failure(system_error_text(errno));

  auto size = static_cast<std::size_t>(info.st_size);
  FileTail tail;
  // For 1000 bytes and a budget of 300 reading starts at 700 and cut is true; for 200 bytes it
  // starts at 0 and cut is false.
  off_t at = static_cast<off_t>(size > budget ? size - budget : 0);
  tail.cut = at > 0;
  tail.bytes.resize(budget);
  std::size_t got = 0;
  // Bounded by the budget, not by the size seen earlier: a file that grows meanwhile cannot
  // overrun the buffer, and one that shrinks ends the loop with n == 0.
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

std::optional<OwnOpenFile> OwnOpenFile::open(const std::filesystem::path& file) {
  // O_NONBLOCK: a named pipe never holds the open; it is refused below.
  int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
    close(fd);
    return std::nullopt;
  }
  return OwnOpenFile(fd);
}

// The source gives up the descriptor, so its destructor does not close it a second time.
OwnOpenFile::OwnOpenFile(OwnOpenFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

OwnOpenFile::~OwnOpenFile() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

std::uintmax_t OwnOpenFile::size() const {
  struct stat info {};
  return fstat(static_cast<int>(handle_), &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
}

// Needs from <= to, as the difference is unsigned. An error midway looks like the end of the file:
// the bytes read so far are returned.
std::string OwnOpenFile::read(std::uintmax_t from, std::uintmax_t to) const {
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = pread(static_cast<int>(handle_), bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// On false, earlier parts of the bytes may already be in the file.
bool OwnOpenFile::write(std::uintmax_t at, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = pwrite(static_cast<int>(handle_), bytes.data(), bytes.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    at += static_cast<std::uintmax_t>(n);
  }
  return true;
}

bool OwnOpenFile::resize(std::uintmax_t size) { return ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) == 0; }

}  // namespace talvo::platform
