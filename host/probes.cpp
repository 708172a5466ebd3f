/*
 * Gathers what the host reports about its node and machine: connected peers, free disk space and
 * network addresses. Failures come back as plain fallback values, such as 0 peers, -1 GB, the
 * loopback address or an empty public address, so callers get no error text. The parsing of tool
 * output is kept in functions that take only text.
 */
#include "probes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>

#include "platform/disk.h"
#include "platform/http_client.h"
#include "platform/network.h"
#include "platform/process.h"
#include "ports.h"
#include "text.h"

namespace talvo {

// Counts the quoted key without parsing the JSON; the closing quote in the marker keeps longer
// keys that begin the same from matching.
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

std::optional<double> fsutil_free_gb(std::string_view output) {
  for (auto line : split_lines(output)) {
    std::string lower(line);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("total free bytes") == std::string::npos) continue;
    auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    auto piece = line.substr(colon + 1);
    // Cutting at the next colon or parenthesis keeps a rounded figure out of the digits: "Total
    // free bytes : 1,234,567,890 (1.1 GB)" leaves 1,234,567,890, and skipping the commas gives
    // 1.23456789.
    piece = piece.substr(0, piece.find(':'));
    piece = piece.substr(0, piece.find('('));
    uint64_t bytes = 0;
    bool any_digit = false, overflow = false;
    for (char c : piece) {
      if (c < '0' || c > '9') continue;
      auto digit = static_cast<uint64_t>(c - '0');
      // Tested before multiplying, since unsigned arithmetic would wrap silently; a line that
      // overflows is passed over and the search goes on.
      if (bytes > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
      bytes = bytes * 10 + digit;
      any_digit = true;
    }
    if (any_digit && !overflow) return static_cast<double>(bytes) / 1e9;
  }
  return std::nullopt;
}

double disk_free_gb(const AppContext& app) {
  auto dir = data_dir(app);
  auto bytes = platform::free_bytes_at(dir ? *dir : std::filesystem::path("."));
  // Negative, so that an unknown amount differs from a full disk's 0.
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
  // An error page's body must not be taken for an address.
  if (!response || response->status >= 400) return {};
  return std::string(trim(repair_utf8(response->body)));
}

}  // namespace talvo
