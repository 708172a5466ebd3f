#pragma once
// IPv4 addresses as text: "a.b.c.d" and "a.b.c.d:port".
#include <cstdint>
#include <optional>
#include <string_view>

namespace talvo {

// Four decimal numbers 0..255 joined by points, no leading zeros, nothing around them.
bool is_dotted_ipv4(std::string_view text);

struct Ipv4Endpoint {
  std::uint32_t address;  // host byte order
  std::uint16_t port;
};

// "a.b.c.d:port" with a dotted address as above and a decimal port up to 65535.
std::optional<Ipv4Endpoint> parse_ipv4_endpoint(std::string_view text);

}  // namespace talvo
