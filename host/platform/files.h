#pragma once
// Writing a whole file with the system's own error texts; reading the end of a log.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace talvo::platform {

// Creates or replaces `file` with `bytes`, never through a link (that would replace the file it points
// to). Fails with the system text.
Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes);

struct FileTail {
  std::string bytes;
  bool cut = false;  // the file holds more before them
};

// The last `budget` bytes of `file` (all of a shorter one), at most `budget` even while the file
// grows. Only a regular file is read, and never through a link: a log replaced by a link to another
// file or to a device fails instead. A file that others may read (a log of an earlier version) is
// made the owner's alone (0600) first. Fails with the system text.
Result<FileTail> read_file_tail(const std::filesystem::path& file, std::size_t budget);

}  // namespace talvo::platform
