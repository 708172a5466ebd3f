/*
 * Answers two questions about this machine's IPv4 addresses: which one the system would use
 * towards a given target, and which ones its active adapters hold. The first opens a UDP socket
 * and leaves the routing question to routed_local_address; the second walks the system's adapter
 * list.
 */
#include "platform/network.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which it needs.
#include <iphlpapi.h>

#include <algorithm>
#include <vector>

#include "platform/udp_route.h"

namespace talvo::platform {

namespace {
// The static makes the startup run once, even with several threads calling; a failure is
// remembered and not retried.
bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

struct Socket {
  SOCKET s;
  ~Socket() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};
}  // namespace

std::optional<std::string> local_address_toward(const std::string& target) {
  auto remote = socket_address(target);
  if (!remote || !winsock_ready()) return std::nullopt;
  Socket sock{WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)};
  if (sock.s == INVALID_SOCKET) return std::nullopt;
  return routed_local_address(sock.s, *remote);
}

std::vector<std::string> lan_addresses() {
  std::vector<std::string> found;
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  // Starts as an overflow so that the loop runs at least once.
  ULONG status = ERROR_BUFFER_OVERFLOW;
  // The list can grow between the sizing call and the reading one: try again a few times.
  for (int attempt = 0; attempt < 3 && status == ERROR_BUFFER_OVERFLOW; ++attempt) {
    // A call that finds the buffer too small puts the needed size in `size`, which the next
    // attempt allocates.
    buffer.resize(size);
    status = GetAdaptersAddresses(AF_INET, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (status != NO_ERROR) return found;
  for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp || adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
    for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
      const sockaddr* address = unicast->Address.lpSockaddr;
      if (!address || address->sa_family != AF_INET) continue;
      auto ip = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
      if ((ntohl(ip.s_addr) >> 24) == 127) continue;
      char text[INET_ADDRSTRLEN];
      if (!inet_ntop(AF_INET, &ip, text, sizeof text)) continue;
      // Keeps the system's order and lists an address held twice only once.
      if (std::find(found.begin(), found.end(), text) == found.end()) found.emplace_back(text);
    }
  }
  return found;
}

}  // namespace talvo::platform
