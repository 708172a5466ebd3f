#include "platform/login_start.h"

namespace talvo::platform {

// The Windows shell is still being written; until it is, the page hides the setting on this answer.
constexpr const char* kNotHere = "not available on this platform";

Result<bool> starts_at_login() { return Result<bool>::failure(kNotHere); }

Result<bool> set_start_at_login(bool, const std::filesystem::path&) { return Result<bool>::failure(kNotHere); }

}  // namespace talvo::platform
