#include "platform/network.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "ipv4.h"

namespace talvo::platform {

namespace {
std::optional<sockaddr_in> socket_address(const std::string& text) {
  auto endpoint = parse_ipv4_endpoint(text);
  if (!endpoint) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(endpoint->address);
  address.sin_port = htons(endpoint->port);
  return address;
}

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
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(sock.fd, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
  // A UDP connect sends nothing; it only makes the system pick the outgoing interface.
  if (connect(sock.fd, reinterpret_cast<const sockaddr*>(&*remote), sizeof *remote) != 0) return std::nullopt;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (getsockname(sock.fd, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
  char text[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

std::vector<std::string> lan_addresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    auto address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) continue;
    if (std::find(found.begin(), found.end(), text) == found.end()) found.emplace_back(text);
  }
  freeifaddrs(list);
  return found;
}

}  // namespace talvo::platform
