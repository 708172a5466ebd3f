#pragma once
// node_status: whether the node runs, whether it is in step with the network (from its log's
// newest decisive line), its mode and uptime.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app_context.h"
#include "procs.h"

namespace talvo {

struct SyncState {
  bool synced = false;
  std::string detail;
  bool operator==(const SyncState&) const = default;
};

// The sync state that the newest decisive line of a node log tail shows.
SyncState parse_node_tail(std::string_view tail);

// {running, synced, detail, mode, uptimeSecs, lines}: lines, the log's newest lines while it runs. Never fails.
nlohmann::json node_status(const AppContext& app, Procs& procs);

}  // namespace talvo
