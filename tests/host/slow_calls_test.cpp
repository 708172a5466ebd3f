// Stop is never behind a slow call: the real command table through the call broker, with a public address
// service that never answers and a talvoctl that hangs, while the page stops a miner.
#include <gtest/gtest.h>

#include "bridge/call_message.h"
#include "broker_driver.h"
#include "commands/node_commands.h"
#include "local_server.h"
#include "test_support.h"

namespace talvo {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

class SlowCalls : public testing::Test {
 protected:
  SlowCalls() {
    // The listener takes the connection but sends no reply, so the lookup lasts until its limit
    // instead of failing at once as on a closed port.
    app.public_ip_service = "http://127.0.0.1:" + std::to_string(silent.port()) + "/ip";
    // Long enough to stop meanwhile, short enough for the test to see their end.
    app.limits.public_ip = 3s;
    app.limits.peer_count = 3s;
    // With `exec` the shell becomes the sleep, so stopping the child ends the sleep itself and
    // leaves no grandchild behind.
    test::write_script(dir.path / "bin", "talvod", "exec sleep 30");
    test::write_script(dir.path / "bin", "talvominer", "exec sleep 30");
    test::write_script(dir.path / "bin", "talvoctl", "exec sleep 30");
  }

  test::TempDir dir;
  test::Listener silent;
  AppContext app = test::app_in(dir.path);
  test::ProcsGuard guard;
  // Declared last because it is built from `app` and the guard's registry, which must exist before
  // it and outlast it.
  test::BrokerDriver driver{command_table(), app, guard.procs};
};

TEST_F(SlowCalls, AStopIsAnsweredWhileAPublicNodeWaitsForItsAddressAndWhileTalvoctlHangs) {
  for (const char* slow : {"start_network_node", "node_peers"}) {
    SCOPED_TRACE(slow);
    // The labels repeat in each round, so answers from the round before would satisfy the waits
    // and spoil the order.
    driver.forget_answers();
    driver.call("start miner", "start_solo_miner", {{"address", test::kPayoutAddress}});
    driver.call("slow", slow, {{"archival", false}});
    driver.call("stop miner", "stop_miner");
    driver.call("miner running?", "mining_status");
    ASSERT_TRUE(driver.wait_for_answer("miner running?"));
    // The slow call was made second but is absent here: it is still waiting for its 3 s limit.
    EXPECT_EQ(driver.order(), (std::vector<std::string>{"start miner", "stop miner", "miner running?"}))
        << "a process command waited behind " << slow;
    EXPECT_EQ(driver.answer_of("miner running?")["value"]["miner"], false);
    ASSERT_TRUE(driver.wait_for_answer("slow"));
    // The slow call may have left a node running, so the round ends by stopping it and the next
    // one starts clean.
    driver.broker().drain();
    driver.call("stop node", "stop_node");
    ASSERT_TRUE(driver.wait_for_answer("stop node"));
  }
}

TEST_F(SlowCalls, AStopDuringTheAddressLookupCancelsThePublicNodeAndAStopBeforeItDoesNot) {
  driver.call("stop before", "stop_node");
  driver.call("start", "start_network_node", {{"archival", false}});
  driver.call("stop during", "stop_node");
  ASSERT_TRUE(driver.wait_for_answer("start"));
  // Answers are listed as they arrive: the start was called second, yet it ends last because the
  // lookup holds it up.
  EXPECT_EQ(driver.order(), (std::vector<std::string>{"stop before", "stop during", "start"}));
  EXPECT_EQ(driver.answer_of("start"), (json{{"ok", false}, {"error", kStoppedBeforeStart}}));
  EXPECT_FALSE(is_filled(guard.procs.node_child)) << "the node stopped before it started must not run";

  // The stops above came before this start and no longer count against it. While it looks up the
  // address, the local node takes the place, so this call reports that node and must not change
  // its mode.
  driver.call("start again", "start_network_node", {{"archival", true}});
  driver.call("local node meanwhile", "start_node", {{"archival", false}});
  ASSERT_TRUE(driver.wait_for_answer("start again"));
  EXPECT_EQ(driver.answer_of("local node meanwhile")["value"], "started");
  EXPECT_EQ(driver.answer_of("start again")["value"], "running") << "the node started meanwhile is kept";
  EXPECT_EQ(guard.procs.node_mode.get(), "local");
}

}  // namespace
}  // namespace talvo
