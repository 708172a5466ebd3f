/*
 * Runs a named call with JSON arguments against a fixed table of commands and turns the outcome
 * into a reply. The lookup comes first, then the handler reads its arguments through a checking
 * reader, and only then does the command itself start, so a call with a bad argument has no
 * effect. Argument errors travel as an exception from the reader to the dispatcher, while a
 * command's own failures come back as results.
 */
#include "bridge.h"

#include <functional>
#include <map>
#include <vector>

#include "app_context.h"
#include "log_tail.h"
#include "miner_commands.h"
#include "mining_status.h"
#include "node_commands.h"
#include "node_status.h"
#include "probes.h"
#include "procs.h"
#include "relay.h"

namespace talvo {

namespace {

using json = nlohmann::json;

// Not derived from std::exception, so a handler that catches that type does not intercept it on
// its way to dispatch.
struct ArgumentFailure {
  std::string text;
};

// Reads a call's named arguments; the first bad one ends the call with its text.
class Arguments {
 public:
  // Keeps references only, so the name and the JSON must outlive the reader; dispatch's parameters
  // do.
  Arguments(const std::string& command, const json& args) : command_(command), args_(args) {}

  bool boolean(const char* key) {
    const json& v = required(key);
    if (!v.is_boolean()) throw mismatch(key, v, "a boolean");
    return v.get<bool>();
  }

  std::string text(const char* key) {
    const json& v = required(key);
    if (!v.is_string()) throw mismatch(key, v, "a string");
    return v.get<std::string>();
  }

  std::vector<std::string> texts(const char* key) {
    const json& v = required(key);
    if (!v.is_array()) throw mismatch(key, v, "a sequence of strings");
    std::vector<std::string> values;
    for (const json& element : v) {
      // An element's failure names the whole list's key and not the position: ["-a", 5] under
      // "args" ends with "invalid type: number, expected a string". An empty array passes and
      // gives an empty list.
      if (!element.is_string()) throw mismatch(key, element, "a string");
      values.push_back(element.get<std::string>());
    }
    return values;
  }

  std::optional<std::string> optional_text(const char* key) {
    const json* v = find(key);
    // A missing key and an explicit null both mean no value; an empty string still counts as one.
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw mismatch(key, *v, "a string or null");
    return v->get<std::string>();
  }

 private:
  const json* find(const char* key) const {
    // Arguments that are not an object, such as null, act as if no key were given: commands
    // without arguments still run, the others report a missing key.
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
  }

  const json& required(const char* key) const {
    const json* v = find(key);
    if (!v) throw ArgumentFailure{"command " + command_ + " missing required key " + key};
    return *v;
  }

  ArgumentFailure mismatch(const char* key, const json& found, const char* expected) const {
    return ArgumentFailure{"invalid args `" + std::string(key) + "` for command `" + command_ +
                           "`: invalid type: " + found.type_name() + ", expected " + expected};
  }

  const std::string& command_;
  const json& args_;
};

Reply text_or_error(const Result<std::string>& result) {
  if (result) return Reply{true, *result, {}};
  return Reply{false, {}, result.error()};
}

// For commands that cannot fail as a call: whatever they return converts to JSON and the reply is
// always ok.
Reply answer(json value) { return Reply{true, std::move(value), {}}; }

using Handler = std::function<Reply(Arguments&, AppContext&, Procs&)>;

const std::map<std::string, Handler, std::less<>>& command_table() {
  // Built on the first call and shared by later ones.
  static const std::map<std::string, Handler, std::less<>> table{
      {"start_node", [](Arguments& a, AppContext& app, Procs& procs) {
         return text_or_error(start_node(app, procs, a.boolean("archival")));
       }},
      {"stop_node", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_node(procs)); }},
      {"node_status", [](Arguments&, AppContext& app, Procs& procs) { return answer(node_status(app, procs)); }},
      {"start_network_node", [](Arguments& a, AppContext& app, Procs& procs) {
         return text_or_error(start_network_node(app, procs, a.boolean("archival")));
       }},
      {"disk_free_gb", [](Arguments&, AppContext& app, Procs&) { return answer(disk_free_gb(app)); }},
      {"node_peers", [](Arguments&, AppContext& app, Procs&) { return answer(node_peers(app)); }},
      {"start_solo_miner", [](Arguments& a, AppContext& app, Procs& procs) {
         return text_or_error(start_solo_miner(app, procs, a.text("address")));
       }},
      {"stop_miner", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_miner(procs)); }},
      {"start_stratum", [](Arguments&, AppContext& app, Procs& procs) { return text_or_error(start_stratum(app, procs)); }},
      {"stop_stratum", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_stratum(procs)); }},
      {"mining_status", [](Arguments&, AppContext& app, Procs& procs) { return answer(mining_status(app, procs)); }},
      {"start_pool_miner", [](Arguments& a, AppContext& app, Procs& procs) {
         // Read into locals one by one because C++ leaves the evaluation order of function
         // arguments open. With both keys bad, the failure is then reliably about "engine".
         auto engine = a.text("engine");
         auto args = a.texts("args");
         return text_or_error(start_pool_miner(app, procs, engine, args));
       }},
      {"stop_pool_miner", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_pool_miner(procs)); }},
      {"local_http", [](Arguments& a, AppContext& app, Procs&) {
         // Same fixed reading order here: method, url, body, then the optional auth.
         auto method = a.text("method");
         auto url = a.text("url");
         auto body = a.text("body");
         auto auth = a.optional_text("auth");
         return text_or_error(local_http(app.limits, method, url, body, auth));
       }},
      {"lan_ip", [](Arguments&, AppContext& app, Procs&) { return answer(lan_ip(app)); }},
      {"public_ip", [](Arguments&, AppContext& app, Procs&) { return answer(public_ip(app)); }},
      {"log_tail", [](Arguments& a, AppContext& app, Procs&) { return text_or_error(log_for_viewing(app, a.text("role"))); }},
  };
  return table;
}

}  // namespace

Reply dispatch(const std::string& name, const nlohmann::json& args, AppContext& app, Procs& procs) {
  const auto& table = command_table();
  auto command = table.find(name);
  if (command == table.end()) return Reply{false, {}, "Command " + name + " not found"};
  Arguments arguments(name, args);
  try {
    return command->second(arguments, app, procs);
  } catch (const ArgumentFailure& failure) {
    // Only argument failures become replies here; any other exception from a command passes on to
    // the caller.
    return Reply{false, {}, failure.text};
  }
}

}  // namespace talvo
