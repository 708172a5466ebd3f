/*
 * Finds local IPv4 addresses in two ways: a UDP socket and the parsed target go to
 * routed_local_address, or the system's interface list is filtered entry by entry.
 */
#include "platform/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/udp_route.h"

namespace talvo::platform {

namespace {
struct Socket {
  int fd;
  ~Socket() {
    if (fd >= 0) close(fd);
  }
};
}  // namespace

std::optional<std::string> local_address_toward(const std::string& target) {
  auto remote = socket_address(target);
  if (!remote) return std::nullopt;
  Socket sock{socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (sock.fd < 0) return std::nullopt;
  return routed_local_address(sock.fd, *remote);
}

std::vector<std::string> lan_addresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    // An interface without an address has a null ifa_addr, so that is tested before the family.
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    auto address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) continue;
    // The linear search drops repeats while keeping the system's order.
    if (std::find(found.begin(), found.end(), text) == found.end()) found.emplace_back(text);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace talvo::platform
