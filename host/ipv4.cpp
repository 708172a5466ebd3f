#include "ipv4.h"

#include <charconv>

namespace talvo {

namespace {
// The dotted address as a number, or none.
std::optional<std::uint32_t> parse_dotted(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 1;; ++part) {
    size_t digits = 0;
    unsigned value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<unsigned>(text[digits] - '0');
      if (++digits > 3) return std::nullopt;
    }
    if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0')) return std::nullopt;
    address = address << 8 | value;
    text.remove_prefix(digits);
    if (part == 4) return text.empty() ? std::optional(address) : std::nullopt;
    if (!text.starts_with('.')) return std::nullopt;
    text.remove_prefix(1);
  }
}
}  // namespace

bool is_dotted_ipv4(std::string_view text) { return parse_dotted(text).has_value(); }

std::optional<Ipv4Endpoint> parse_ipv4_endpoint(std::string_view text) {
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  auto address = parse_dotted(text.substr(0, colon));
  unsigned port = 0;
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data() + colon + 1, end, port);
  if (!address || error != std::errc{} || rest != end || colon + 1 == text.size() || port > 65535) return std::nullopt;
  return Ipv4Endpoint{*address, static_cast<std::uint16_t>(port)};
}

}  // namespace talvo
