/*
 * Maps command names to handlers that read their arguments, call the command's function and wrap
 * its result as a Reply. dispatch finds the handler and runs it on the caller's thread; a handler
 * that needs another lane returns an Outcome with a next step instead of waiting. Replies come in
 * two kinds: a plain value, or a Result whose error text becomes the failure.
 */
#include "command_table.h"

#include "app_context.h"
#include "commands/answers.h"
#include "commands/file_commands.h"
#include "commands/log_tail.h"
#include "commands/miner_commands.h"
#include "commands/mining_status.h"
#include "commands/node_commands.h"
#include "commands/node_status.h"
#include "commands/probes.h"
#include "commands/relay.h"
#include "platform/login_start.h"
#include "platform/paths.h"
#include "procs.h"

namespace talvo {

namespace {

using json = nlohmann::json;

Reply text_or_error(const Result<std::string>& result) {
  if (result) return Reply{true, *result, {}};
  return Reply{false, {}, result.error()};
}

Reply answer(json value) { return Reply{true, std::move(value), {}}; }

// A result of false is still a success: the page gets ok true with the value false, and only a
// failed Result gives ok false.
Reply bool_or_error(const Result<bool>& result) {
  if (result) return answer(*result);
  return Reply{false, {}, result.error()};
}

}  // namespace

const CommandTable& command_table() {
  // Built on the first call and then shared by all threads without a lock, which holds because the
  // table is const. An entry that names no lane gets Lane::process from Command's default, so a
  // handler that may wait must name another lane.
  static const CommandTable table{
      {"start_node", [](Arguments& a, AppContext& app, Procs& procs) {
         return text_or_error(start_node(app, procs, a.boolean("archival")));
       }},
      {"stop_node", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_node(procs)); }},
      {"node_status", [](Arguments&, AppContext& app, Procs& procs) { return answer(node_status(app, procs)); }},
      // Checked and launched on the process lane; the public address is looked up between, off it.
      {"start_network_node", [](Arguments& a, AppContext& app, Procs& procs) -> Outcome {
         auto start = plan_network_node(app, procs, a.boolean("archival"));
         if (!start) return text_or_error(Result<std::string>::failure(start.error()));
         // Ends the call here, with a success and no address lookup, when the node already runs.
         if (start->already_running) return answer(kRunningAnswer);
         // The step copies the plan, because the local one is gone when it runs, and keeps
         // references to app and procs, which outlive the broker. Other process-lane calls, such
         // as stop_node, may run during the lookup, so the state at launch can differ from the one
         // the plan was made from.
         return {Lane::lookup, [&app, &procs, start = *start]() -> Outcome {
                   std::string address = public_ip(app);
                   // Back to the process lane, so that the launch never overlaps another start or
                   // stop there.
                   return {Lane::process, [&app, &procs, start, address] {
                             return Outcome(text_or_error(launch_network_node(app, procs, start, address)));
                           }};
                 }};
       }},
      {"disk_free_gb", {[](Arguments&, AppContext& app, Procs&) { return answer(disk_free_gb(app)); }, Lane::lookup}},
      {"node_peers", {[](Arguments&, AppContext& app, Procs&) { return answer(node_peers(app)); }, Lane::lookup}},
      {"start_solo_miner", [](Arguments& a, AppContext& app, Procs& procs) {
         return text_or_error(start_solo_miner(app, procs, a.text("address")));
       }},
      {"stop_miner", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_miner(procs)); }},
      {"start_stratum", [](Arguments&, AppContext& app, Procs& procs) { return text_or_error(start_stratum(app, procs)); }},
      {"stop_stratum", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_stratum(procs)); }},
      {"mining_status", [](Arguments&, AppContext& app, Procs& procs) { return answer(mining_status(app, procs)); }},
      {"start_pool_miner", [](Arguments& a, AppContext& app, Procs& procs) {
         // Arguments are read into locals one by one because C++ does not fix the order in which a
         // call's arguments are evaluated. This way a call that lacks both engine and args always
         // reports engine.
         auto engine = a.text("engine");
         auto args = a.texts("args");
         auto password = a.optional_text("password");
         // A missing password and a null one both go on as empty text.
         return text_or_error(start_pool_miner(app, procs, engine, args, password.value_or("")));
       }},
      {"stop_pool_miner", [](Arguments&, AppContext&, Procs& procs) { return answer(stop_pool_miner(procs)); }},
      {"local_http", {[](Arguments& a, AppContext& app, Procs&) {
         auto method = a.text("method");
         auto url = a.text("url");
         auto body = a.text("body");
         // Stays optional, so local_http can tell a missing or null auth from an empty one.
         auto auth = a.optional_text("auth");
         return text_or_error(local_http(app.limits, method, url, body, auth));
       }, Lane::relay}},
      {"lan_ip", [](Arguments&, AppContext& app, Procs&) { return answer(lan_ip(app)); }},
      {"lan_addresses", [](Arguments&, AppContext&, Procs&) { return answer(lan_addresses()); }},
      {"public_ip", {[](Arguments&, AppContext& app, Procs&) { return answer(public_ip(app)); }, Lane::lookup}},
      {"log_tail", [](Arguments& a, AppContext& app, Procs&) { return text_or_error(log_for_viewing(app, a.text("role"))); }},
      {"start_at_login", [](Arguments&, AppContext&, Procs&) { return bool_or_error(platform::starts_at_login()); }},
      {"set_start_at_login", [](Arguments& a, AppContext&, Procs&) {
         // Read before the program's path is looked up, so a bad argument is the failure reported
         // first.
         const bool on = a.boolean("on");
         auto program = platform::executable_file();
         if (!program) return text_or_error(Result<std::string>::failure("cannot find this program's file"));
         return bool_or_error(platform::set_start_at_login(on, *program));
       }},
      // Claimed on the process lane, so that a second chooser is refused at once; the user is waited
      // for on the dialog lane.
      {"choose_file", [](Arguments& a, AppContext& app, Procs&) -> Outcome {
         auto title = a.text("title");
         // Claimed only after the title has been read: a bad argument then ends the call without a
         // claim.
         auto chooser = claim_file_chooser(app);
         if (!chooser) return text_or_error(Result<std::string>::failure(chooser.error()));
         // The step carries its own copies of the claim and the title, since this handler has
         // returned by the time the dialog lane runs it.
         return {Lane::dialog, [chooser = *chooser, title] { return Outcome(answer(choose_file(*chooser, title))); }};
       }},
      {"save_file", [](Arguments& a, AppContext& app, Procs&) -> Outcome {
         auto title = a.text("title");
         auto name = a.text("name");
         auto text = a.text("text");
         // As in choose_file, the claim comes after the last argument, so none of the three reads
         // can fail while it is held.
         auto chooser = claim_file_chooser(app);
         if (!chooser) return text_or_error(Result<std::string>::failure(chooser.error()));
         return {Lane::dialog, [chooser = *chooser, title, name, text] {
                   return Outcome(text_or_error(save_file(*chooser, title, name, text)));
                 }};
       }},
  };
  return table;
}

Outcome dispatch(const CommandTable& table, const std::string& name, const nlohmann::json& args, AppContext& app,
                 Procs& procs) {
  auto command = table.find(name);
  if (command == table.end()) return Reply{false, {}, "Command " + name + " not found"};
  // Borrows name and args by reference, so it must not be captured by a next step; only values
  // read from it may go there.
  Arguments arguments(name, args);
  try {
    // The catch below covers the first step only. ArgumentFailure is not a std::exception, so
    // CallBroker::run would not catch one thrown in a later step: read every argument before
    // returning an Outcome with a next step.
    return command->second.run(arguments, app, procs);
  } catch (const ArgumentFailure& failure) {
    return Reply{false, {}, failure.text};
  }
}

// Each turn replaces the outcome with that of its next step. A start_network_node call that goes
// through to its launch takes two turns, the address lookup and then the launch, and the last
// outcome holds the reply.
Reply finish_here(Outcome outcome) {
  while (outcome.next) outcome = outcome.next();
  return outcome.reply;
}

}  // namespace talvo
