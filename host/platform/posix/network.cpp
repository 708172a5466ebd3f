#include "platform/network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>

namespace talvo::platform {

namespace {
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
  address.sin_port = htons(static_cast<uint16_t>(port));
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
  auto remote = parse_ipv4_endpoint(target);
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

}  // namespace talvo::platform
