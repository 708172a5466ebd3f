/*
 * Streams the built-in settings to disk and checks open, write and close together.
 */
#include "stratum_config.h"

#include <cerrno>
#include <fstream>

#include "platform/paths.h"

namespace talvo {

Result<std::filesystem::path> write_stratum_config(const std::filesystem::path& dir) {
  auto file = dir / "config.yaml";
  // Cleared so an earlier call's error is not reported here.
  errno = 0;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(kStratumConfig.data(), static_cast<std::streamsize>(kStratumConfig.size()));
  // Closing flushes the buffer, so a late write error still shows below.
  if (out) out.close();
  if (!out) return Result<std::filesystem::path>::failure(platform::system_error_text(errno ? errno : EIO));
  return file;
}

}  // namespace talvo
