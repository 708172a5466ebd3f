#include "procs.h"

namespace talvo {

Result<platform::Child> spawn_logged(const AppContext& app, const platform::Command& command,
                                     const std::string& role) {
  auto log = log_path(app, role);
  if (!log) return Result<platform::Child>::failure(log.error());
  return platform::spawn_logged_to(command, *log);
}

bool is_running(ChildSlot& slot) {
  return slot.with([](std::optional<platform::Child>& child) {
    if (!child) return false;
    if (platform::poll(*child) == platform::ChildState::ended) {
      child.reset();
      return false;
    }
    return true;  // running, or the system could not tell: keep it
  });
}

bool is_filled(ChildSlot& slot) {
  return slot.with([](std::optional<platform::Child>& child) { return child.has_value(); });
}

void kill(ChildSlot& slot) {
  auto child = slot.with([](std::optional<platform::Child>& held) {
    auto taken = std::move(held);
    held.reset();
    return taken;
  });
  if (child) platform::terminate(*child);
}

void end_all_children(Procs& procs) {
  for (ChildSlot* slot : {&procs.node_child, &procs.miner_child, &procs.stratum_child, &procs.pool_child}) kill(*slot);
}

}  // namespace talvo
