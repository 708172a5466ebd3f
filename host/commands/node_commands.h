#pragma once
// start_node, start_network_node and stop_node: the one full node the host runs.
#include <string>
#include <string_view>

#include "app_context.h"
#include "procs.h"
#include "result.h"

namespace talvo {

// A local node for the miners (mode "local"), in "node", "--archival" when asked.
Result<std::string> start_node(const AppContext& app, Procs& procs, bool archival);

// A public node listening for peers, announcing the public address when one is known.
Result<std::string> start_network_node(const AppContext& app, Procs& procs, bool archival);

std::string stop_node(Procs& procs);

}  // namespace talvo
