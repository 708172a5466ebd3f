#pragma once
// UTF-8 and the system's UTF-16 texts; the system's error texts.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace talvo::platform {

// None when `text` is not valid UTF-8.
std::optional<std::wstring> wide_from_utf8(std::string_view text);

std::string utf8_from_wide(std::wstring_view text);

// "{message} (os error {code})" with the message from `module`'s table (the system's when null).
std::string error_text_from(HMODULE module, DWORD code);

}  // namespace talvo::platform
