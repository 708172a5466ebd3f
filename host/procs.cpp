#include "procs.h"

#include "hidden_passwords.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "roles.h"

namespace talvo {

namespace {
// What the role's log says when its program could not be started, so that the log explains it; the
// passwords among the arguments are not written.
std::string failed_start_note(platform::Command command, const std::string& reason, std::string_view password) {
  command.args = with_passwords_hidden(std::move(command.args), password);
  std::string note = "could not start: " + reason + "\ncommand: " + platform::quoted_command_line(command) + "\n";
  if (command.working_dir) note += "working directory: " + platform::path_to_utf8(*command.working_dir) + "\n";
  return note;
}
}  // namespace

Result<platform::Child> spawn_logged(const AppContext& app, const platform::Command& command,
                                     const std::string& role, std::string_view password) {
  auto log = log_path(app, role);
  if (!log) return Result<platform::Child>::failure(log.error());
  auto child = platform::spawn_logged_to(command, *log);
  // Best effort: when the log itself could not be opened, this fails the same way.
  if (!child) platform::write_file(*log, failed_start_note(command, child.error(), password));
  return child;
}

bool is_running(ChildSlot& slot) {
  std::string how_it_ended;
  bool ended = false;
  bool running = slot.with([&](std::optional<platform::Child>& child) {
    if (!child) return false;
    if (platform::poll(*child, how_it_ended) == platform::ChildState::ended) {
      child.reset();
      ended = true;
      return false;
    }
    return true;  // running, or the system could not tell: keep it
  });
  if (ended) slot.last_end.set(std::move(how_it_ended));  // after the slot's lock: never two at once
  return running;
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
  slot.last_end.set("");  // a stop is no end by itself
}

namespace {
struct RoleSlot {
  const char* name;
  ChildSlot Procs::*slot;
};
constexpr RoleSlot kRoleSlots[] = {
    {kNodeRole, &Procs::node_child},
    {kMinerRole, &Procs::miner_child},
    {kStratumRole, &Procs::stratum_child},
    {kPoolRole, &Procs::pool_child},
};
}  // namespace

std::vector<std::string> running_roles(Procs& procs) {
  std::vector<std::string> running;
  for (const RoleSlot& role : kRoleSlots)
    if (is_running(procs.*role.slot)) running.emplace_back(role.name);
  return running;
}

std::vector<std::filesystem::path> role_logs(const AppContext& app) {
  std::vector<std::filesystem::path> logs;
  for (const RoleSlot& role : kRoleSlots)
    if (auto log = log_path(app, role.name)) logs.push_back(std::move(*log));
  return logs;
}

void end_all_children(Procs& procs) {
  for (const RoleSlot& role : kRoleSlots) kill(procs.*role.slot);
}

}  // namespace talvo
