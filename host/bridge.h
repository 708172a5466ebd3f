#pragma once
// The command bridge: matches a call from the page to one of its commands (the sixteen of the
// node, miners, probes and relay, and log_tail for showing a child's log), reads and
// checks its arguments and runs it. Transport-independent; the shell carries calls to it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace talvo {

struct Procs;
struct AppContext;

// A command's answer: a JSON value, or a failure text that reaches the page unchanged.
struct Reply {
  bool ok = true;
  nlohmann::json value;  // when ok
  std::string error;     // when !ok
};

// Runs one call. Names outside the command table answer "Command {name} not found".
// Not thread-safe by design: the shell runs calls one at a time, in arrival order.
Reply dispatch(const std::string& name, const nlohmann::json& args, AppContext& app, Procs& procs);

}  // namespace talvo
