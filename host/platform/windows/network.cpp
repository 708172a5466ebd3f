#include "platform/network.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <charconv>

namespace talvo::platform {

namespace {
bool winsock_ready() {
  static const bool ready = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return ready;
}

std::optional<sockaddr_in> parse_ipv4_endpoint(const std::string& text) {
  auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &address.sin_addr) != 1) return std::nullopt;
  unsigned port = 0;
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data() + colon + 1, end, port);
  if (error != std::errc{} || rest != end || port > 65535) return std::nullopt;
  address.sin_port = htons(static_cast<u_short>(port));
  return address;
}

struct Socket {
  SOCKET s;
  ~Socket() {
    if (s != INVALID_SOCKET) closesocket(s);
  }
};
}  // namespace

std::optional<std::string> local_address_toward(const std::string& target) {
  auto remote = parse_ipv4_endpoint(target);
  if (!remote || !winsock_ready()) return std::nullopt;
  Socket sock{WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT)};
  if (sock.s == INVALID_SOCKET) return std::nullopt;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(sock.s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return std::nullopt;
  // A UDP connect sends nothing; it only makes the system pick the outgoing interface.
  if (connect(sock.s, reinterpret_cast<const sockaddr*>(&*remote), sizeof *remote) != 0) return std::nullopt;
  sockaddr_in local{};
  int length = sizeof local;
  if (getsockname(sock.s, reinterpret_cast<sockaddr*>(&local), &length) != 0) return std::nullopt;
  char text[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) return std::nullopt;
  return std::string(text);
}

}  // namespace talvo::platform
