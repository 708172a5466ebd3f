#pragma once
// The machine's own IPv4 addresses: the one on the route towards a given target, and all of them.
#include <optional>
#include <string>
#include <vector>

namespace talvo::platform {

// Local IPv4 address (dotted decimal) that the system would use to reach `target` ("a.b.c.d:port").
// Nothing is sent. None on any failure.
std::optional<std::string> local_address_toward(const std::string& target);

// IPv4 addresses (dotted decimal) of the interfaces that are up, loopback interfaces and addresses
// left out, in the system's order without repeats. Empty when there are none or the system cannot tell.
std::vector<std::string> lan_addresses();

}  // namespace talvo::platform
