#include "node_status.h"

#include <chrono>
#include <cstdint>

#include "log_tail.h"
#include "roles.h"
#include "text.h"

namespace talvo {

namespace {

std::optional<SyncState> decide(std::string_view line) {
  auto has = [&](std::string_view marker) { return line.find(marker) != std::string_view::npos; };
  if (has("via relay") || has("is synced") || has("Accepted block")) return SyncState{true, ""};
  constexpr std::string_view kHeaders = "headers (";
  if (auto at = line.find(kHeaders); at != std::string_view::npos) {
    auto rest = line.substr(at + kHeaders.size());
    return SyncState{false, std::string(rest.substr(0, rest.find(')'))) + "% headers"};
  }
  if (has("Resolving virtual")) return SyncState{false, "resolving virtual"};
  if (has("UTXO set chunks")) return SyncState{false, "downloading state"};
  if (has("pruning point proof")) return SyncState{false, "validating proof"};
  return std::nullopt;
}

uint64_t seconds_since(std::optional<std::chrono::steady_clock::time_point> started) {
  if (!started) return 0;
  auto elapsed = std::chrono::steady_clock::now() - *started;
  if (elapsed.count() < 0) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

}  // namespace

SyncState parse_node_tail(std::string_view tail) {
  auto lines = split_lines(tail);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line)
    if (auto state = decide(*line)) return *state;
  return {};
}

nlohmann::json node_status(const AppContext& app, Procs& procs) {
  bool running = is_running(procs.node_child);
  const std::string tail = running ? read_log_tail(app, kNodeRole, kNodeTailBudget) : "";
  const SyncState sync = parse_node_tail(tail);
  return {
      {"running", running},
      {"synced", sync.synced},
      {"detail", sync.detail},
      {"mode", procs.node_mode.get()},
      {"uptimeSecs", seconds_since(procs.node_started.get())},
      {"lines", newest_lines(tail, kNewestLines)},
      {"ended", running ? "" : procs.node_child.last_end.get()},
  };
}

}  // namespace talvo
