// The commands with the devnet stand-ins of talvod, talvoctl, talvominer and talvo-stratum.
#include <gtest/gtest.h>

#include "commands/miner_commands.h"
#include "commands/mining_status.h"
#include "commands/node_commands.h"
#include "commands/node_status.h"
#include "commands/probes.h"
#include "test_support.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;

// Runs the commands against real child processes. The guard owns the registry, and `procs` is only
// a shorter name for it.
class StandIns : public testing::Test {
 protected:
  test::TempDir dir;
  AppContext app = test::app_in(dir.path, std::filesystem::path(STANDIN_DIR));
  test::ProcsGuard guard;
  Procs& procs = guard.procs;

  void SetUp() override {
    for (auto tool : {"talvod", "talvoctl", "talvominer", "talvo-stratum"})
      if (!std::filesystem::exists(*tool_path(app, tool))) GTEST_SKIP() << tool << " is not built";
    // Set in this process because the children inherit its environment; it must happen before the
    // first start.
    for (auto knob : {"TALVOD_STEP_MS", "TALVOMINER_STEP_MS", "TALVO_STRATUM_STEP_MS"}) setenv(knob, "20", 1);
    setenv("TALVOD_PEERS", "3", 1);
    setenv("TALVO_STRATUM_FAKE_RIGS", "2", 1);
    // The hanging client test sets this variable and does not restore it, so it is cleared before
    // each test.
    unsetenv("TALVOCTL_HANG");
  }
};

TEST_F(StandIns, NodeSyncsAndServesPeersMinerAndBridge) {
  ASSERT_EQ(*start_node(app, procs, false), "started");
  EXPECT_EQ(*start_node(app, procs, false), "running");
  // Syncing takes several steps in another process, so the status is polled; on a timeout the
  // node's log is printed.
  ASSERT_TRUE(test::wait_until([&] { return node_status(app, procs)["synced"] == true; }, 20s))
      << test::read_file(dir.path / "data" / "logs" / "node.log");
  EXPECT_EQ(node_status(app, procs)["mode"], "local");
  EXPECT_TRUE(test::wait_until([&] { return node_peers(app) == 3; }, 10s));

  ASSERT_EQ(*start_solo_miner(app, procs, test::kPayoutAddress),
            "started");
  EXPECT_TRUE(test::wait_until([&] { return mining_status(app, procs)["hashrate"] != "0 H/s"; }, 10s))
      << test::read_file(dir.path / "data" / "logs" / "miner.log");

  ASSERT_EQ(*start_stratum(app, procs), "started");
  EXPECT_TRUE(test::wait_until([&] { return mining_status(app, procs)["workers"] == 2; }, 10s))
      << test::read_file(dir.path / "data" / "logs" / "stratum.log");

  // The bridge and the miner are stopped before the node they work with.
  stop_stratum(procs);
  stop_miner(procs);
  EXPECT_EQ(stop_node(procs), "stopped");
  EXPECT_EQ(node_status(app, procs)["running"], false);
}

TEST_F(StandIns, PeerCountIsZeroWithoutANodeOrWhenTheClientHangs) {
  // No node has been started in this test, so zero here means that nobody answered.
  EXPECT_EQ(node_peers(app), 0u);
  setenv("TALVOCTL_HANG", "1", 1);
  // A hanging client gives the same zero as a missing node, so the time is checked too: 3 s leaves
  // ample room above the 300 ms limit.
  app.limits.peer_count = 300ms;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(node_peers(app), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

}  // namespace
}  // namespace talvo
