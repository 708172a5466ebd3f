// The bridge's call-message reader and argument checks, against commands that do no work.
#include "app_context.h"
#include "bridge/call_message.h"
#include "bridge/command_table.h"
#include "fuzz_target.h"
#include "procs.h"

namespace {

using namespace talvo;

// The commands below end here, and the fixed value "done" is what the fuzz entry looks for in a
// successful reply.
Reply done(Arguments&, AppContext&, Procs&) { return Reply{true, "done", {}}; }

// One command per argument reader, in the shapes the real table uses.
const CommandTable& idle_table() {
  static const CommandTable table{
      {"stop_node", done},
      {"start_node", [](Arguments& a, AppContext& app, Procs& procs) {
         // The value read is dropped, since the call is made only for its check of the argument.
         a.boolean("archival");
         return done(a, app, procs);
       }},
      {"start_pool_miner", [](Arguments& a, AppContext& app, Procs& procs) {
         a.text("engine");
         a.texts("args");
         return done(a, app, procs);
       }},
      {"local_http", [](Arguments& a, AppContext& app, Procs& procs) {
         a.text("method");
         a.text("url");
         a.text("body");
         a.optional_text("auth");
         return done(a, app, procs);
       }},
  };
  return table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so one context and registry serve every input; a command that changed them would make
  // a result depend on earlier inputs.
  static AppContext app;
  static Procs procs;
  auto call = read_call(fuzz::text_of(data, size));
  if (!call) return 0;
  Reply reply = finish_here(dispatch(idle_table(), call->name, call->args, app, procs));
  fuzz::require(reply.ok == (reply.value == "done"), "an answer is either done or a failure");
  fuzz::require(reply.ok || !reply.error.empty(), "a failure has a text");
  const std::string text = encode_reply(reply);
  // read_call takes only an object with a name, so the reply is wrapped as the args of a made-up
  // call.
  fuzz::require(read_call(R"({"name":"x","args":)" + text + "}").has_value(), "a reply is JSON");
  return 0;
}
