#pragma once
// Which links the page may hand to the system's default handler (browser, mail, phone).
#include <array>
#include <string_view>

namespace talvo {

inline constexpr std::array<std::string_view, 4> kOpenableLinkSchemes = {"http", "https", "mailto", "tel"};

// Whether `uri` begins with a well-formed scheme (letter case ignored) from kOpenableLinkSchemes.
bool has_openable_scheme(std::string_view uri);

}  // namespace talvo
