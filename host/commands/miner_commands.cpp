/*
 * Starts and stops three mining children, each held in its own slot of Procs. A start checks its
 * input, answers "running" when the slot is filled, and otherwise builds a command for
 * launch_into, which spawns the child with its log and fills the slot. The pool engine is a
 * program the user names, so its path and the addresses in its arguments are checked before it
 * runs.
 */
#include "miner_commands.h"

#include <algorithm>
#include <cctype>

#include "answers.h"
#include "platform/paths.h"
#include "ports.h"
#include "roles.h"
#include "stratum_config.h"
#include "talvo_address.h"
#include "text.h"

namespace talvo {

namespace {

// The slot is set only after the spawn succeeded, so a failed start leaves it as it was and its
// error goes back to the caller.
Result<std::string> launch_into(const AppContext& app, ChildSlot& slot, const platform::Command& command,
                                const std::string& role, std::string_view password = {}) {
  auto child = spawn_logged(app, command, role, password);
  if (!child) return Result<std::string>::failure(child.error());
  slot.set(std::move(*child));
  return std::string(kStartedAnswer);
}

// Every TALVO address in the engine's arguments (its wallet, often "talvo:….rig1") is exact: a prefix
// anywhere starts 61 characters that make a valid address, with no further address character after them.
bool pays_only_exact_addresses(const std::vector<std::string>& args) {
  constexpr std::string_view kPrefix = "talvo:";
  constexpr std::size_t kAddressChars = 67;
  for (const auto& arg : args) {
    std::string lower = arg;  // "TALVO:" too: the engine may read it either way
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Lowering keeps the length, so a position found in `lower` also fits `arg`, and the address
    // is checked in its original letters. Searching on from at + 1 also reaches a second address
    // in the same argument.
    for (auto at = lower.find(kPrefix); at != std::string::npos; at = lower.find(kPrefix, at + 1)) {
      const std::string_view rest = std::string_view(arg).substr(at);
      if (!is_talvo_address(rest.substr(0, kAddressChars))) return false;
      // The prefix's 6 characters and the 61 after it make 67, so index 67 is the first one past
      // the address. The "." of ".rig1" may stand there, but a letter or digit means the address
      // is too long. The cast matters because isalnum is undefined for negative char values.
      if (rest.size() > kAddressChars && std::isalnum(static_cast<unsigned char>(rest[kAddressChars]))) return false;
    }
  }
  // Arguments without the prefix pass, so an empty list passes too.
  return true;
}

}  // namespace

Result<std::string> start_solo_miner(const AppContext& app, Procs& procs, const std::string& address) {
  // Checked before the slot, so a bad address is refused even while a miner runs.
  if (!is_talvo_address(address)) return Result<std::string>::failure("enter a valid talvo: address");
  if (is_filled(procs.miner_child)) return std::string(kRunningAnswer);
  auto program = tool_path(app, "talvominer");
  if (!program) return Result<std::string>::failure(program.error());
  platform::Command command{*program, {"--rpcserver=" + node_rpc_address(), "--miningaddr=" + address}, std::nullopt};
  return launch_into(app, procs.miner_child, command, kMinerRole);
}

Result<std::string> start_stratum(const AppContext& app, Procs& procs) {
  // Returning here also keeps the configuration of a bridge that already runs from being
  // rewritten.
  if (is_filled(procs.stratum_child)) return std::string(kRunningAnswer);
  auto dir = data_subdir(app, "stratum");
  if (!dir) return Result<std::string>::failure(dir.error());
  // The configuration must be in place before the launch, which passes the same directory in its
  // command.
  if (auto written = write_stratum_config(*dir); !written) return Result<std::string>::failure(written.error());
  auto program = tool_path(app, "talvo-stratum");
  if (!program) return Result<std::string>::failure(program.error());
  return launch_into(app, procs.stratum_child, {*program, {}, *dir}, kStratumRole);
}

Result<std::string> start_pool_miner(const AppContext& app, Procs& procs, const std::string& engine,
                                     const std::vector<std::string>& args, const std::string& password) {
  // Trimming serves only this test for a blank entry; the path is then built from the text as
  // given.
  if (trim(engine).empty()) return Result<std::string>::failure("choose your mining engine (miner .exe)");
  auto program = platform::path_from_utf8(engine);
  // A relative path would run whatever lies at it in the host's working directory.
  if (!program.is_absolute()) return Result<std::string>::failure("the miner executable path must be absolute");
  if (!pays_only_exact_addresses(args))
    return Result<std::string>::failure("the pool wallet is not a valid talvo: address: check it for typing mistakes");
  if (is_filled(procs.pool_child)) return std::string(kRunningAnswer);
  return launch_into(app, procs.pool_child, {program, args, std::nullopt}, kPoolRole, password);
}

std::string stop_miner(Procs& procs) {
  kill(procs.miner_child);
  return kStoppedAnswer;
}

std::string stop_stratum(Procs& procs) {
  kill(procs.stratum_child);
  return kStoppedAnswer;
}

std::string stop_pool_miner(Procs& procs) {
  kill(procs.pool_child);
  return kStoppedAnswer;
}

}  // namespace talvo
