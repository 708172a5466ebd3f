#pragma once
// Writing a whole file with the system's own error texts.
#include <filesystem>
#include <string_view>

#include "result.h"

namespace talvo::platform {

// Creates or replaces `file` with `bytes`. Fails with the system text.
Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace talvo::platform
