#pragma once
// Best-effort facts about the machine: peer count, free disk space, LAN and public address.
// None of them fails; each has a fixed fallback.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"

namespace talvo {

// Occurrences of "address" written between double quotation marks.
uint32_t count_peer_markers(std::string_view output);

// Peers of the local node, from talvoctl's peer list; 0 on any failure or after the time limit.
uint32_t node_peers(const AppContext& app);

// Free space of the data directory's file system in decimal gigabytes; -1.0 when unknown.
double disk_free_gb(const AppContext& app);

// The address of the interface that leads towards the route probe target; "127.0.0.1" on failure.
std::string lan_ip(const AppContext& app);

// The machine's IPv4 addresses on interfaces that are up, loopback left out: where rigs on the local
// network can reach this machine. Empty when there are none.
std::vector<std::string> lan_addresses();

// The public address the what-is-my-address service reports, trimmed; empty on failure.
std::string public_ip(const AppContext& app);

}  // namespace talvo
