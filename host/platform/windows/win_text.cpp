/*
 * Converts text between UTF-8 and the system's UTF-16 and turns system error codes into readable
 * text. Both conversions call the system twice, first to measure and then to fill a string of
 * exactly that size. error_text_from fetches its message as UTF-16 and passes it through
 * utf8_from_wide.
 */
#include "platform/windows/win_text.h"

#include <climits>

namespace talvo::platform {

std::optional<std::wstring> wide_from_utf8(std::string_view text) {
  // The system call rejects a length of zero, so empty text is answered here as valid rather than
  // as nullopt.
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
  return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  int size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string error_text_from(HMODULE module, DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                (module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  DWORD length = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer ? buffer : L"", length);
  // The system allocated this buffer, so it is released with LocalFree once copied.
  if (buffer) LocalFree(buffer);
  while (!message.empty() && iswspace(message.back())) message.pop_back();
  if (message.empty()) message = L"unknown error";
  return utf8_from_wide(message) + " (os error " + std::to_string(code) + ")";
}

}  // namespace talvo::platform
