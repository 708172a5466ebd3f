#pragma once
// The machine's own address on the route towards a given IPv4 target.
#include <optional>
#include <string>

namespace talvo::platform {

// Local IPv4 address (dotted decimal) that the system would use to reach `target` ("a.b.c.d:port").
// Nothing is sent. None on any failure.
std::optional<std::string> local_address_toward(const std::string& target);

}  // namespace talvo::platform
