#pragma once
// start_node, start_network_node and stop_node: the one full node the host runs.
#include <string>
#include <string_view>

#include "app_context.h"
#include "procs.h"
#include "result.h"

namespace talvo {

// Four decimal numbers 0..255 joined by points, no leading zeros, nothing around them.
bool is_dotted_ipv4(std::string_view text);

// A local node for the miners (mode "local"), in "node", "--archival" when asked.
Result<std::string> start_node(const AppContext& app, Procs& procs, bool archival);

// A public node listening for peers, announcing the public address when one is known.
Result<std::string> start_network_node(const AppContext& app, Procs& procs, bool archival);

std::string stop_node(Procs& procs);

}  // namespace talvo
