#pragma once
// Writing a whole file with the system's own error texts; reading the end of a log.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "result.h"

namespace talvo::platform {

// The failure of a file the host writes or reads back (a child's log, the bridge's configuration) when
// something else was put in its place: a link, which would turn the host's writing or narrowing of
// rights against the file it leads to, or a pipe or device, which could hold it for good.
inline std::string not_own_file_text(const std::filesystem::path& file) {
  return path_to_utf8(file) + " is not a file of its own (a link, a pipe or a device is in its place): remove it";
}

// Creates or replaces `file` with `bytes`; refused (not_own_file_text) when a link, pipe or device is in its
// place, before anything changes. Fails with the system text otherwise.
Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes);

struct FileTail {
  std::string bytes;
  bool cut = false;  // the file holds more before them
};

// The last `budget` bytes of `file` (all of a shorter one), at most `budget` even while the file
// grows. Only a regular file with no other name is read, and never through a link: a log replaced by a
// link to another file or to a device fails instead. A file that others may read (a log of an earlier
// version) is made the owner's alone (0600) first. Fails with the system text.
Result<FileTail> read_file_tail(const std::filesystem::path& file, std::size_t budget);

// A file of the data directory that the host reads and rewrites in place (a child's log it keeps
// bounded), opened once and then used only through that open file: it is checked on the open file to be a
// regular file with no other name, never reached through a link, so swapping what stands at the path after
// the check changes nothing. Missing, a link, a hard link, a pipe or a device: open gives nothing.
class OwnOpenFile {
 public:
  static std::optional<OwnOpenFile> open(const std::filesystem::path& file);
  OwnOpenFile(OwnOpenFile&& other) noexcept;
  OwnOpenFile& operator=(OwnOpenFile&&) = delete;
  OwnOpenFile(const OwnOpenFile&) = delete;
  ~OwnOpenFile();

  std::uintmax_t size() const;                                     // 0 when the system cannot tell
  std::string read(std::uintmax_t from, std::uintmax_t to) const;  // fewer bytes where the file ends first
  bool write(std::uintmax_t at, std::string_view bytes);
  bool resize(std::uintmax_t size);

 private:
  explicit OwnOpenFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // the system's descriptor or handle; -1 once moved from
};

}  // namespace talvo::platform
