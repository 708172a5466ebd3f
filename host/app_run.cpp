#include "app_run.h"

#include "app_context.h"
#include "log_bound.h"
#include "procs.h"

namespace talvo {

int run_app(const ShellOptions& options, const RunWindow& window) {
  AppContext app = AppContext::from_system();
  if (options.relay_post_limit) app.limits.relay_post = *options.relay_post_limit;
  Procs procs;
  // Children write their logs for as long as they run: the keeper holds each to its bound meanwhile.
  const auto logs = role_logs(app);
  LogKeeper log_keeper([&logs] { return logs; }, kChildLogBound, kLogCheckPace);
  return window(app, procs, options);
}

}  // namespace talvo
