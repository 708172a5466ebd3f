#pragma once
// The registry of child processes: one slot per role, the node's mode and start time. Every
// member has its own lock; no operation holds two of them at once.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "platform/process.h"
#include "result.h"

namespace talvo {

template <class T>
class Locked {
 public:
  T get() {
    std::lock_guard guard(lock_);
    return value_;
  }
  void set(T value) {
    std::lock_guard guard(lock_);
    value_ = std::move(value);
  }
  // Runs `f` on the value under the lock and gives its answer.
  template <class F>
  auto with(F&& f) {
    std::lock_guard guard(lock_);
    return f(value_);
  }

 private:
  std::mutex lock_;
  T value_{};
};

// A role's child, and how the last one found ended: "exited with status 3", "killed by signal 9
// (SIGKILL)"; empty before any has, or when the system could not say.
struct ChildSlot : Locked<std::optional<platform::Child>> {
  Locked<std::string> last_end;
};

struct Procs {
  ChildSlot node_child;
  ChildSlot miner_child;
  ChildSlot stratum_child;
  ChildSlot pool_child;
  Locked<std::string> node_mode;  // "local", "public-pruned", "public-archival" or empty
  Locked<std::optional<std::chrono::steady_clock::time_point>> node_started;
  Locked<std::uint64_t> node_stops;  // stop_node calls so far: a node start planned before one is not launched
};

// Launches `command` with its output in the role's log, emptied first. A failed start's note in the log
// shows the command with its passwords hidden, `password` (the one the user gave, when known) by its value.
Result<platform::Child> spawn_logged(const AppContext& app, const platform::Command& command,
                                     const std::string& role, std::string_view password = {});

// Whether the slot's child still runs; a child found ended is taken out of the slot, and how it ended
// kept in the slot's `last_end`.
bool is_running(ChildSlot& slot);

// Whether the slot holds a child, ended or not (what the start commands test).
bool is_filled(ChildSlot& slot);

// Empties the slot and ends its child, if any, forgetting how an earlier one ended. Always succeeds.
void kill(ChildSlot& slot);

// The roles whose child runs ("node", "miner", "stratum", "pool", in that order); ended children
// are taken out of their slots on the way.
std::vector<std::string> running_roles(Procs& procs);

// The log files of the four roles, for the log keeper; none when the data directory is unknown.
std::vector<std::filesystem::path> role_logs(const AppContext& app);

// What closing the window does: ends the node, the solo miner, the stratum bridge and the pool
// engine, in that order. The node's mode and start time stay as they are.
void end_all_children(Procs& procs);

}  // namespace talvo
