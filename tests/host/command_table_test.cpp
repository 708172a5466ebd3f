/*
 * Checks the real command table by calling its commands directly, without a broker. The tests
 * cover the text of a refused call, the lane each slow command is listed under, and the value or
 * JSON type of each answer when no child has been started. The fixture gives every test its own
 * temporary directory, context and process registry, so no state passes from one test to the next
 * through them.
 */
#include "bridge/command_table.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace talvo {
namespace {

using json = nlohmann::json;

class Bridge : public testing::Test {
 protected:
  // Must stay declared before app, which is built from its path: members are initialised in
  // declaration order.
  test::TempDir dir;
  AppContext app = test::app_in(dir.path);
  test::ProcsGuard guard;

  // finish_here turns what dispatch returns into a plain Reply, so a command of any lane has
  // answered by the time this returns.
  Reply call(const std::string& name, const json& args) {
    return finish_here(dispatch(command_table(), name, args, app, guard.procs));
  }
};

TEST_F(Bridge, FailureTextsOfNamesAndArguments) {
  // With several faults, the argument read first is the one reported: engine 1 with args "x" names
  // engine, so reordering the reads in a command changes these texts. Null in place of the args
  // object counts as no arguments and gives a missing key, while null for archival itself is a
  // mismatch.
  struct Case {
    std::string name;
    json args;
    std::string error;  // a prefix for the mismatch texts, whose tail is the reader's description
  } cases[] = {
      {"nope", json::object(), "Command nope not found"},
      {"Start_node", {{"archival", false}}, "Command Start_node not found"},
      {"start_node", json::object(), "command start_node missing required key archival"},
      {"start_node", nullptr, "command start_node missing required key archival"},
      {"start_node", {{"archival", "false"}}, "invalid args `archival` for command `start_node`: "},
      {"start_node", {{"archival", nullptr}}, "invalid args `archival` for command `start_node`: "},
      {"start_network_node", {{"archival", 0}}, "invalid args `archival` for command `start_network_node`: "},
      {"start_solo_miner", json::object(), "command start_solo_miner missing required key address"},
      {"start_pool_miner", json::object(), "command start_pool_miner missing required key engine"},
      {"start_pool_miner", {{"engine", "x"}}, "command start_pool_miner missing required key args"},
      {"start_pool_miner", {{"engine", 1}, {"args", "x"}}, "invalid args `engine` for command `start_pool_miner`: "},
      {"start_pool_miner", {{"engine", "x"}, {"args", "a b"}}, "invalid args `args` for command `start_pool_miner`: "},
      {"start_pool_miner", {{"engine", "x"}, {"args", {"a", 1}}}, "invalid args `args` for command `start_pool_miner`: "},
      {"start_pool_miner", {{"engine", "x"}, {"args", json::array()}, {"password", 1}},
       "invalid args `password` for command `start_pool_miner`: "},
      {"local_http", json::object(), "command local_http missing required key method"},
      {"local_http", {{"method", "GET"}}, "command local_http missing required key url"},
      {"local_http", {{"method", "GET"}, {"url", "u"}}, "command local_http missing required key body"},
      {"local_http", {{"method", "GET"}, {"url", "u"}, {"body", ""}, {"auth", 5}},
       "invalid args `auth` for command `local_http`: "},
      {"start_solo_miner", {{"address", "TALVO:qq"}}, "enter a valid talvo: address"},
      {"start_solo_miner", {{"address", "talvoqq"}}, "enter a valid talvo: address"},
      {"log_tail", json::object(), "command log_tail missing required key role"},
      {"log_tail", {{"role", 1}}, "invalid args `role` for command `log_tail`: "},
      {"log_tail", {{"role", "../node"}}, "no log named \"../node\""},
      {"start_pool_miner", {{"engine", "   "}, {"args", json::array()}}, "choose your mining engine (miner .exe)"},
  };
  for (const auto& c : cases) {
    auto reply = call(c.name, c.args);
    EXPECT_FALSE(reply.ok) << c.name << " " << c.args;
    EXPECT_TRUE(reply.error.starts_with(c.error)) << reply.error;
    // An expected text ending in ": " is only a prefix, and a reply that stopped there would pass
    // the check above. The reply must therefore be longer, which proves that a description
    // follows.
    if (c.error.ends_with(": ")) {
      EXPECT_GT(reply.error.size(), c.error.size()) << "no mismatch description";
    }
  }
}

// A stop must never wait for a server, a program or a system tool: the calls that wait on one leave the
// process lane (start_network_node for its lookup only, after its first step).
TEST(CommandTable, CallsThatWaitOutsideLeaveTheProcessLane) {
  std::vector<std::string> relay, lookup;
  for (const auto& [name, command] : command_table()) {
    if (command.lane == Lane::relay) relay.push_back(name);
    if (command.lane == Lane::lookup) lookup.push_back(name);
  }
  // Whole lists are compared, so a command added to or taken out of either lane fails here until
  // the list is changed too. Order counts as well: the names must come out of the table as
  // written.
  EXPECT_EQ(relay, (std::vector<std::string>{"local_http"}));
  EXPECT_EQ(lookup, (std::vector<std::string>{"disk_free_gb", "node_peers", "public_ip"}));
}

TEST_F(Bridge, AnswersAndTheirJsonTypes) {
  EXPECT_EQ(call("stop_node", {{"archival", true}}).value, "stopped");  // extra members are ignored
  EXPECT_EQ(call("stop_node", nullptr).value, "stopped");
  // Nothing was started in this test, so stopping what does not run also answers "stopped" and is
  // no failure.
  for (auto stop : {"stop_miner", "stop_stratum", "stop_pool_miner"}) EXPECT_EQ(call(stop, json::object()).value, "stopped");
  // The JSON library keeps unsigned, signed and floating numbers apart, so a count stored as a
  // signed int would fail here even when positive.
  EXPECT_TRUE(call("node_peers", json::object()).value.is_number_unsigned());
  EXPECT_TRUE(call("disk_free_gb", json::object()).value.is_number_float());
  EXPECT_TRUE(call("lan_ip", json::object()).value.is_string());
  EXPECT_TRUE(call("lan_addresses", json::object()).value.is_array());
  EXPECT_EQ(call("public_ip", json::object()).value, "");
  EXPECT_EQ(call("log_tail", {{"role", "pool"}}).value, "");
  // The whole object is compared, so an added, missing or renamed member fails.
  EXPECT_EQ(call("node_status", json::object()).value,
            (json{{"running", false}, {"synced", false}, {"detail", ""}, {"mode", ""}, {"uptimeSecs", 0},
                  {"ended", ""}, {"lines", json::array()}}));
  // poolAccepted and poolRejected are null here, not 0, which keeps "no figure yet" apart from a
  // count of zero; workers and blocks do start at 0.
  EXPECT_EQ(call("mining_status", json::object()).value,
            (json{{"miner", false}, {"pool", false}, {"stratum", false}, {"hashrate", "0 H/s"}, {"poolHashrate", ""},
                  {"workers", 0}, {"blocks", 0}, {"lastBlock", ""}, {"poolLink", ""}, {"poolError", ""},
                  {"poolAccepted", nullptr}, {"poolRejected", nullptr}, {"poolLines", json::array()},
                  {"minerEnded", ""}, {"poolEnded", ""}, {"stratumEnded", ""}}));
}

#ifndef _WIN32
// The login entry through the page's commands: the answer is the new state, read back the same.
TEST_F(Bridge, StartAtLoginAnswersTheStateItSets) {
  const char* before = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer getenv gave. Afterwards the pointer only
  // tells whether the variable was set, so an empty value is restored as empty and not removed.
  const std::string saved = before ? before : "";
  // Comes before the first call, so the login entry is looked for and written under the temporary
  // directory.
  setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
  EXPECT_EQ(call("start_at_login", json::object()).value, false);
  EXPECT_EQ(call("set_start_at_login", {{"on", true}}).value, true);
  EXPECT_EQ(call("start_at_login", json::object()).value, true);
  EXPECT_EQ(call("set_start_at_login", {{"on", false}}).value, false);
  EXPECT_EQ(call("start_at_login", json::object()).value, false);
  EXPECT_FALSE(call("set_start_at_login", {{"on", "yes"}}).ok);
  // The checks above are EXPECT and not ASSERT, so a failed one still reaches this restore; an
  // early return would leave later tests in the process with the changed variable.
  if (before) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}
#endif

}  // namespace
}  // namespace talvo
