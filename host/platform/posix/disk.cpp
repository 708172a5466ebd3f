/*
 * Reports the space an unprivileged process may use, which can be below the total free.
 */
#include "platform/disk.h"

namespace talvo::platform {

std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir) {
  std::error_code error;
  auto space = std::filesystem::space(dir, error);
  if (error) return std::nullopt;
  return space.available;
}

}  // namespace talvo::platform
