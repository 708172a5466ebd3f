#pragma once
// Which links the page may hand to the system's default handler (browser, mail, phone).
#include <array>
#include <string_view>

namespace talvo {

inline constexpr std::array<std::string_view, 4> kOpenableLinkSchemes = {"http", "https", "mailto", "tel"};

// Whether `uri` begins with a well-formed scheme (letter case ignored) from kOpenableLinkSchemes.
bool has_openable_scheme(std::string_view uri);

// Whether the system may be handed `uri`: an openable scheme; only URI characters (no space, control
// character, backslash or quote) with well-formed percent escapes; a web link names a host after "//";
// a mail link asks for no attachment. Both windows check a link by this one rule before launching it.
bool is_openable_link(std::string_view uri);

}  // namespace talvo
