/*
 * Finds the free space of the drive behind a directory by reducing the path to its drive root.
 */
#include "platform/disk.h"

#include <windows.h>

#include "platform/paths.h"
#include "platform/windows/win_text.h"
#include "platform/windows/windows_rules.h"

namespace talvo::platform {

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir) {
  auto root = wide_from_utf8(windows_drive_root(path_to_utf8(dir)));
  ULARGE_INTEGER total_free{};
  // The last argument receives the volume's whole free space, not the caller's quota.
  if (!root || !GetDiskFreeSpaceExW(root->c_str(), nullptr, nullptr, &total_free)) return std::nullopt;
  return total_free.QuadPart;
}

}  // namespace talvo::platform
