#include "platform/paths.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/windows/win_text.h"

namespace talvo::platform {

namespace fs = std::filesystem;

const char* const kProgramSuffix = ".exe";

std::optional<fs::path> user_data_folder() {
  wchar_t* folder = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  std::optional<fs::path> path;
  if (SUCCEEDED(result) && folder && *folder) path = fs::path(folder);
  CoTaskMemFree(folder);
  return path;
}

std::optional<fs::path> executable_file() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    if (buffer.size() >= 32768) return std::nullopt;  // past the longest path the system allows
    buffer.resize(buffer.size() * 2);
  }
}

void create_private_dir(const fs::path& dir) {
  // The roaming application-data folder already admits only its user, and what is made in it
  // inherits that.
  std::error_code ignored;
  fs::create_directories(dir, ignored);
}

std::string system_error_text(int code) { return error_text_from(nullptr, static_cast<DWORD>(code)); }

}  // namespace talvo::platform
