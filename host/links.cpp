#include "links.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace talvo {

bool has_openable_scheme(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme;
  for (char c : uri.substr(0, colon)) {
    // A scheme is a letter, then letters, digits, "+", "-" or ".".
    auto byte = static_cast<unsigned char>(c);
    bool allowed = std::isalpha(byte) || (!scheme.empty() && (std::isdigit(byte) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return false;
    scheme += static_cast<char>(std::tolower(byte));
  }
  return std::find(kOpenableLinkSchemes.begin(), kOpenableLinkSchemes.end(), scheme) != kOpenableLinkSchemes.end();
}

}  // namespace talvo
