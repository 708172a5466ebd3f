#pragma once
// The command bridge: matches a call from the page to one of its commands (the sixteen of the
// node, miners, probes and relay, log_tail for showing a child's log and lan_addresses for
// every address rigs can reach), reads and
// checks its arguments and runs it. Transport-independent; the shell carries calls to it.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace talvo {

struct Procs;
struct AppContext;

// A command's answer: a JSON value, or a failure text that reaches the page unchanged.
struct Reply {
  bool ok = true;
  nlohmann::json value;  // when ok
  std::string error;     // when !ok
};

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

using CommandHandler = std::function<Reply(Arguments&, AppContext&, Procs&)>;
using CommandTable = std::map<std::string, CommandHandler, std::less<>>;

// The sixteen commands.
const CommandTable& command_table();

// Runs one call from `table`. Names outside it answer "Command {name} not found"; the first bad
// argument answers its failure text.
Reply dispatch(const CommandTable& table, const std::string& name, const nlohmann::json& args, AppContext& app,
               Procs& procs);

// Runs one call from the command table. Not thread-safe by design: the shell runs calls one at a
// time, in arrival order.
Reply dispatch(const std::string& name, const nlohmann::json& args, AppContext& app, Procs& procs);

}  // namespace talvo
