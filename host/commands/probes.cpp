#include "probes.h"

#include <filesystem>

#include "platform/disk.h"
#include "platform/http_client.h"
#include "platform/network.h"
#include "platform/process.h"
#include "ports.h"
#include "text.h"

namespace talvo {

uint32_t count_peer_markers(std::string_view output) {
  constexpr std::string_view kMarker = "\"address\"";
  uint32_t count = 0;
  for (size_t at = output.find(kMarker); at != std::string_view::npos; at = output.find(kMarker, at + kMarker.size()))
    ++count;
  return count;
}

uint32_t node_peers(const AppContext& app) {
  auto program = tool_path(app, "talvoctl");
  if (!program) return 0;
  auto output = platform::run_captured({*program, {"-s", node_rpc_address(), "GetConnectedPeerInfo"}, std::nullopt},
                                       app.limits.peer_count);
  return output ? count_peer_markers(*output) : 0;
}

double disk_free_gb(const AppContext& app) {
  auto dir = data_dir(app);
  auto bytes = platform::free_bytes_at(dir ? *dir : std::filesystem::path("."));
  return bytes ? static_cast<double>(*bytes) / 1e9 : -1.0;
}

std::string lan_ip(const AppContext& app) {
  return platform::local_address_toward(app.route_probe_target).value_or("127.0.0.1");
}

std::vector<std::string> lan_addresses() { return platform::lan_addresses(); }

std::string public_ip(const AppContext& app) {
  platform::HttpRequest request;
  request.url = app.public_ip_service;
  request.limit = app.limits.public_ip;
  auto response = platform::http_request(request);
  if (!response || response->status >= 400) return {};
  return std::string(trim(repair_utf8(response->body)));
}

}  // namespace talvo
