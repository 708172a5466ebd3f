#include "platform/files.h"

#include <windows.h>

#include "platform/paths.h"

namespace talvo::platform {

Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes) {
  using R = Result<std::filesystem::path>;
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return R::failure(system_error_text(static_cast<int>(GetLastError())));
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD chunk = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(out, bytes.data(), chunk, &written, nullptr)) {
      DWORD code = GetLastError();
      CloseHandle(out);
      return R::failure(system_error_text(static_cast<int>(code)));
    }
    bytes.remove_prefix(written);
  }
  CloseHandle(out);
  return file;
}

}  // namespace talvo::platform
