/*
 * Turns the folders reported by the platform layer into the data, log and tool paths used by
 * commands. A folder the system cannot name stays unset in the context and becomes a failure only
 * when a path under it is requested.
 */
#include "app_context.h"

#include "build_profile.h"
#include "platform/paths.h"

namespace talvo {

namespace fs = std::filesystem;

namespace {
const char* const kUnknownPath = "unknown path";

void create_quietly(const fs::path& dir) {
  std::error_code ignored;
  // The error_code overload reports a failed creation through its argument instead of throwing.
  fs::create_directories(dir, ignored);
}
}  // namespace

AppContext AppContext::from_system() {
  AppContext app;
  if (auto folder = platform::user_data_folder()) app.data_dir = *folder / kAppIdentifier;
  if (auto dir = platform::executable_dir()) app.tool_dir = *dir / "bin";
  app.public_ip_service = profile::kPublicIpService;
  app.route_probe_target = profile::kRouteProbeTarget;
  return app;
}

Result<fs::path> data_dir(const AppContext& app) {
  if (!app.data_dir) return Result<fs::path>::failure(kUnknownPath);
  platform::create_private_dir(*app.data_dir);
  return *app.data_dir;
}

Result<fs::path> data_subdir(const AppContext& app, const std::string& name) {
  auto dir = data_dir(app);
  if (!dir) return dir;
  create_quietly(*dir / name);
  return *dir / name;
}

Result<fs::path> tool_path(const AppContext& app, const std::string& tool) {
  if (!app.tool_dir) return Result<fs::path>::failure(kUnknownPath);
  // The suffix joins the name before the path is built; a further slash would make it a component
  // of its own.
  return *app.tool_dir / (tool + platform::kProgramSuffix);
}

Result<fs::path> log_path(const AppContext& app, const std::string& role) {
  auto logs = data_subdir(app, "logs");
  if (!logs) return logs;
  return *logs / (role + ".log");
}

}  // namespace talvo
