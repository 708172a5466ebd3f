#pragma once
// The page's private origin: every page file is served under it, and only it may call the host.
#include <string_view>

namespace talvo {

inline constexpr const char* kScheme = "talvo-app";
inline constexpr std::string_view kOrigin = "talvo-app://app";
inline constexpr const char* kStartPage = "talvo-app://app/index.html";
inline constexpr const char* kOriginPattern = "talvo-app://app/*";  // for user-script allow lists

// True for the origin itself and any URL under it ("talvo-app://app", "talvo-app://app/x?y").
inline bool is_app_uri(std::string_view uri) {
  if (!uri.starts_with(kOrigin)) return false;
  std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace talvo
