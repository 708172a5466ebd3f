#pragma once
// start_node, start_network_node and stop_node: the one full node the host runs.
#include <cstdint>
#include <string>
#include <string_view>

#include "app_context.h"
#include "procs.h"
#include "result.h"

namespace talvo {

// A local node for the miners (mode "local"), in "node", "--archival" when asked.
Result<std::string> start_node(const AppContext& app, Procs& procs, bool archival);

// A public node listening for peers, announcing the public address when one is known. Started in two
// steps on the process lane, with the public address looked up off it in between (a service that never
// answers must not hold a Stop): the plan checks and prepares, the launch starts it.
struct NetworkNodeStart {
  bool already_running = false;  // the slot was filled: nothing to launch, the answer is "running"
  platform::Command command;  // without the address and "--archival", which the launch adds
  bool archival = false;
  std::uint64_t stops_seen = 0;  // stop_node calls before the plan: a later one cancels the launch
};
Result<NetworkNodeStart> plan_network_node(const AppContext& app, Procs& procs, bool archival);

// Launches the planned node, announcing `public_address` when it is a dotted IPv4 address. "running"
// when a node was started meanwhile; fails when stop_node was called after the plan.
Result<std::string> launch_network_node(const AppContext& app, Procs& procs, const NetworkNodeStart& start,
                                        const std::string& public_address);

inline constexpr const char* kStoppedBeforeStart = "the node was stopped before it started";

std::string stop_node(Procs& procs);

}  // namespace talvo
