#pragma once
// The steps both back ends share to learn which local address the system routes towards a target:
// only the socket's handle type and its closing differ between them.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <optional>
#include <string>

#include "ipv4.h"

namespace talvo::platform {

/** "a.b.c.d:port" as a socket address; nullopt for anything else. */
inline std::optional<sockaddr_in> socket_address(const std::string& text) {
  auto endpoint = parse_ipv4_endpoint(text);
  if (!endpoint) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(endpoint->address);
  address.sin_port = htons(endpoint->port);
  return address;
}

/** The local address `handle`, an unbound UDP socket, gets when pointed at `remote`; nullopt on failure. */
template <typename Handle>
std::optional<std::string> routed_local_address(Handle handle, const sockaddr_in& remote) {
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(handle, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
  // A UDP connect sends nothing; it only makes the system pick the outgoing interface.
  if (connect(handle, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0) return std::nullopt;
  sockaddr_in local{};
  socklen_t length = sizeof local;
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
  char text[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

}  // namespace talvo::platform
