#pragma once
// What every shell's main runs once its toolkit is ready: the app's context (the system's, with the
// options' limits), the child registry, the keeper that holds the children's logs to their bound, and
// the window, until it closes.
#include <functional>

#include "shell_options.h"

namespace talvo {

struct AppContext;
struct Procs;

using RunWindow = std::function<int(AppContext&, Procs&, const ShellOptions&)>;

// Answers the window's exit status.
int run_app(const ShellOptions& options, const RunWindow& window);

}  // namespace talvo
