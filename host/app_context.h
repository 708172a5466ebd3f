#pragma once
// What commands need to know about their surroundings: the application data directory, the tool
// directory, the build-time service addresses and the time limits. Tests build their own.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "app_id.h"
#include "result.h"

namespace talvo {

class FileChooser;

struct TimeLimits {
  std::chrono::milliseconds peer_count{10'000};  // talvoctl run of node_peers
  std::chrono::milliseconds public_ip{6'000};    // whole public address lookup
  std::chrono::milliseconds relay_post{180'000};  // local_http POST
  std::chrono::milliseconds relay_get{10'000};    // local_http GET
};

struct AppContext {
  std::optional<std::filesystem::path> data_dir;  // none: "unknown path"
  std::optional<std::filesystem::path> tool_dir;  // none: "unknown path"
  std::string public_ip_service;
  std::string route_probe_target;
  TimeLimits limits;
  FileChooser* file_chooser = nullptr;  // the window's; none: no chooser (tests, before the window)

  // The running application's context: the per-user data folder plus the identifier, the
  // executable's directory plus "bin", and the build profile's services.
  static AppContext from_system();
};

// The application data directory, created owner-only (errors ignored) on every call; an existing one is
// tightened, so the first call at start mends a directory that others could read.
Result<std::filesystem::path> data_dir(const AppContext& app);

// A subdirectory of the data directory, created with its parents (errors ignored).
Result<std::filesystem::path> data_subdir(const AppContext& app, const std::string& name);

// The program file of a tool; not checked for existence.
Result<std::filesystem::path> tool_path(const AppContext& app, const std::string& tool);

// The log file of a role: {data dir}/logs/{role}.log, the logs directory created (errors ignored).
Result<std::filesystem::path> log_path(const AppContext& app, const std::string& role);

}  // namespace talvo
