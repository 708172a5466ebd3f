/*
 * Starts and stops the host's node, which has a single slot, so a local and a network node exclude
 * each other. start_node does everything in one call, while a network start is split into
 * plan_network_node and launch_network_node, with time passing in between. The count node_stops
 * links the two: stop_node raises it, and the launch refuses when it has changed since the plan.
 */
#include "node_commands.h"

#include <chrono>

#include "answers.h"
#include "ipv4.h"
#include "platform/paths.h"
#include "ports.h"
#include "roles.h"

namespace talvo {

namespace {

platform::Command node_command(const std::filesystem::path& program, const std::filesystem::path& node_dir) {
  // start_solo_miner gives its miner the same node_rpc_address(), so the two have to stay in step.
  return {program, {"--appdir=" + platform::path_to_utf8(node_dir), "--utxoindex", "--rpclisten=" + node_rpc_address()},
          std::nullopt};
}

Result<std::string> launch_node(const AppContext& app, Procs& procs, const platform::Command& command,
                                const std::string& mode) {
  auto child = spawn_logged(app, command, kNodeRole);
  if (!child) return Result<std::string>::failure(child.error());
  // Child, start time and mode are recorded only after a successful spawn, so a failed start
  // changes none of them.
  procs.node_child.set(std::move(*child));
  procs.node_started.set(std::chrono::steady_clock::now());
  procs.node_mode.set(mode);
  return std::string(kStartedAnswer);
}

}  // namespace

Result<std::string> start_node(const AppContext& app, Procs& procs, bool archival) {
  if (is_filled(procs.node_child)) return std::string(kRunningAnswer);
  auto dir = data_subdir(app, "node");
  if (!dir) return Result<std::string>::failure(dir.error());
  auto program = tool_path(app, "talvod");
  if (!program) return Result<std::string>::failure(program.error());
  auto command = node_command(*program, *dir);
  if (archival) command.args.push_back("--archival");
  return launch_node(app, procs, command, "local");
}

Result<NetworkNodeStart> plan_network_node(const AppContext& app, Procs& procs, bool archival) {
  using R = Result<NetworkNodeStart>;
  NetworkNodeStart start;
  // Taken before the rest of the plan, so a stop during the planning counts too: with 3 seen here,
  // one stop makes it 4 and the launch fails.
  start.stops_seen = procs.node_stops.get();
  if (is_filled(procs.node_child)) {
    // The command stays empty on this path, so the caller must answer from already_running and not
    // launch this plan.
    start.already_running = true;
    return start;
  }
  auto dir = data_subdir(app, archival ? "node-archival" : "node");
  if (!dir) return R::failure(dir.error());
  auto program = tool_path(app, "talvod");
  if (!program) return R::failure(program.error());
  start.command = node_command(*program, *dir);
  start.command.args.push_back("--listen=0.0.0.0:" + std::to_string(kNodePeerPort));
  start.archival = archival;
  return start;
}

Result<std::string> launch_network_node(const AppContext& app, Procs& procs, const NetworkNodeStart& start,
                                        const std::string& public_address) {
  // Tested before the slot, so a stopped plan fails even if another node was started since.
  if (procs.node_stops.get() != start.stops_seen) return Result<std::string>::failure(kStoppedBeforeStart);
  if (is_filled(procs.node_child)) return std::string(kRunningAnswer);
  platform::Command command = start.command;
  // Any other text, an empty one included, only leaves out the announcement; the node still
  // starts.
  if (is_dotted_ipv4(public_address))
    command.args.push_back("--externalip=" + public_address + ":" + std::to_string(kNodePeerPort));
  if (start.archival) command.args.push_back("--archival");
  return launch_node(app, procs, command, start.archival ? "public-archival" : "public-pruned");
}

std::string stop_node(Procs& procs) {
  // Counted even when no node runs, because that is how a stop reaches a start that is still
  // between plan and launch.
  procs.node_stops.with([](std::uint64_t& stops) { ++stops; });
  kill(procs.node_child);
  procs.node_mode.set("");
  procs.node_started.set(std::nullopt);
  return kStoppedAnswer;
}

}  // namespace talvo
