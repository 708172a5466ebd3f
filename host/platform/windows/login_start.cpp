#include "platform/login_start.h"

#include <windows.h>

#include <string>

#include "platform/paths.h"

namespace talvo::platform {
namespace {

// The user's own Run key: no administrator rights, and the entry goes with the user's profile.
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string failure_text(const char* what, LSTATUS status) {
  return std::string(what) + " the login entry in the registry: " + system_error_text(static_cast<int>(status));
}

}  // namespace

Result<bool> starts_at_login() {
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, kRunKey, kLoginEntryName, RRF_RT_ANY, nullptr, nullptr, nullptr);
  if (status == ERROR_FILE_NOT_FOUND) return false;
  if (status != ERROR_SUCCESS) return Result<bool>::failure(failure_text("could not read", status));
  return true;
}

Result<bool> set_start_at_login(bool on, const std::filesystem::path& program) {
  using R = Result<bool>;
  if (!on) {
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kLoginEntryName);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
      return R::failure(failure_text("could not remove", status));
    return false;
  }
  // In quotes: the command line of a program whose path holds spaces.
  const std::wstring command = L"\"" + program.wstring() + L"\"";
  const LSTATUS status =
      RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kLoginEntryName, REG_SZ, command.c_str(),
                      static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  if (status != ERROR_SUCCESS) return R::failure(failure_text("could not write", status));
  return true;
}

}  // namespace talvo::platform
