#pragma once
// The command table: matches a call from the page to one of its commands (docs/commands.md lists
// each with its lane, arguments and answer), reads and checks its arguments and runs it.
// Transport-independent; the call broker hands calls to it.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "reply.h"

namespace talvo {

struct Procs;
struct AppContext;

// Thrown by Arguments; dispatch answers its text as the call's failure.
struct ArgumentFailure {
  std::string text;
};

// Reads a call's named arguments; the first bad one ends the call with its text.
class Arguments {
 public:
  Arguments(const std::string& command, const nlohmann::json& args) : command_(command), args_(args) {}

  bool boolean(const char* key) {
    const nlohmann::json& v = required(key);
    if (!v.is_boolean()) throw mismatch(key, v, "a boolean");
    return v.get<bool>();
  }

  std::string text(const char* key) {
    const nlohmann::json& v = required(key);
    if (!v.is_string()) throw mismatch(key, v, "a string");
    return v.get<std::string>();
  }

  std::vector<std::string> texts(const char* key) {
    const nlohmann::json& v = required(key);
    if (!v.is_array()) throw mismatch(key, v, "a sequence of strings");
    std::vector<std::string> values;
    for (const nlohmann::json& element : v) {
      if (!element.is_string()) throw mismatch(key, element, "a string");
      values.push_back(element.get<std::string>());
    }
    return values;
  }

  std::optional<std::string> optional_text(const char* key) {
    const nlohmann::json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw mismatch(key, *v, "a string or null");
    return v->get<std::string>();
  }

 private:
  const nlohmann::json* find(const char* key) const {
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
  }

  const nlohmann::json& required(const char* key) const {
    const nlohmann::json* v = find(key);
    if (!v) throw ArgumentFailure{"command " + command_ + " missing required key " + key};
    return *v;
  }

  ArgumentFailure mismatch(const char* key, const nlohmann::json& found, const char* expected) const {
    return ArgumentFailure{"invalid args `" + std::string(key) + "` for command `" + command_ +
                           "`: invalid type: " + found.type_name() + ", expected " + expected};
  }

  const std::string& command_;
  const nlohmann::json& args_;
};

// Which worker runs a command. The process lane only launches and ends children and reads local files,
// so a Stop never waits for anything slow. What may wait elsewhere has a worker of its own: the relay (a
// model runner may take minutes) and lookups (the public address service, talvoctl, the disk tool, each
// up to its time limit), and the file chooser, which waits for the user. Calls of one lane run one at a
// time, in arrival order.
enum class Lane { process, relay, lookup, dialog };

// What a command gives back: its reply, or a next step to run on another lane, whose outcome is then
// the call's (a start that must look something up between its checks and its launch).
struct Outcome {
  Outcome(Reply reply) : reply(std::move(reply)) {}  // NOLINT: a reply is an outcome
  Outcome(Lane lane, std::function<Outcome()> step) : next_lane(lane), next(std::move(step)) {}

  Reply reply;
  Lane next_lane = Lane::process;
  std::function<Outcome()> next;  // set: the call goes on there
};

using CommandHandler = std::function<Outcome(Arguments&, AppContext&, Procs&)>;

struct Command {
  template <class Run>
    requires std::is_convertible_v<Run, CommandHandler>
  Command(Run run, Lane lane = Lane::process) : run(std::move(run)), lane(lane) {}

  CommandHandler run;
  Lane lane;
};

using CommandTable = std::map<std::string, Command, std::less<>>;

// Every command the page may call: the node, the miners, the status readers, the probes, the relay and
// log_tail.
const CommandTable& command_table();

// Runs one call from `table` (its first step, when it has more). Names outside it answer "Command {name}
// not found"; the first bad argument answers its failure text.
Outcome dispatch(const CommandTable& table, const std::string& name, const nlohmann::json& args, AppContext& app,
                 Procs& procs);

// Runs the outcome's next steps in turn on the calling thread, for callers without lanes (tests).
Reply finish_here(Outcome outcome);

}  // namespace talvo
