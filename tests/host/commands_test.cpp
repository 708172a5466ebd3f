// The start, stop and status commands with small script tools in place of the real programs.
#include <gtest/gtest.h>

#include "bridge/command_table.h"
#include "local_server.h"
#include "commands/miner_commands.h"
#include "commands/mining_status.h"
#include "commands/node_commands.h"
#include "commands/node_status.h"
#include "commands/stratum_config.h"
#include "test_support.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// Prints its arguments one per line, then a given text, then keeps running.
constexpr const char* kEchoTool = "for a in \"$@\"; do echo \"[$a]\"; done\nprintf '%b' \"$TOOL_SAYS\"\nexec sleep 30";

class Commands : public testing::Test {
 protected:
  test::TempDir dir;
  AppContext app = test::app_in(dir.path);
  test::ProcsGuard guard;
  Procs& procs = guard.procs;
  std::filesystem::path data = dir.path / "data";

  void SetUp() override { unsetenv("TOOL_SAYS"); }
  void tool(const std::string& name) { test::write_script(dir.path / "bin", name, kEchoTool); }
  std::string log(const std::string& role) { return test::read_file(data / "logs" / (role + ".log")); }
  // Through the command table, all its steps on this thread.
  Reply start_public_node(bool archival) {
    return finish_here(dispatch(command_table(), "start_network_node", {{"archival", archival}}, app, procs));
  }
  bool logged(const std::string& role, const std::string& text) {
    return test::wait_until([&] { return log(role).find(text) != std::string::npos; }, 5s);
  }
};

TEST_F(Commands, LocalNodeStartsOnceAndStops) {
  tool("talvod");
  setenv("TOOL_SAYS", "Processed 12 block headers (37) so far\\n", 1);
  ASSERT_EQ(*start_node(app, procs, true), "started");
  EXPECT_EQ(*start_node(app, procs, false), "running");
  EXPECT_EQ(start_public_node(false).value, "running");
  ASSERT_TRUE(logged("node", "so far"));
  EXPECT_EQ(log("node"), "[--appdir=" + (data / "node").string() +
                             "]\n[--utxoindex]\n[--rpclisten=127.0.0.1:22110]\n[--archival]\n"
                             "Processed 12 block headers (37) so far\n");
  auto status = node_status(app, procs);
  EXPECT_EQ(status, (json{{"running", true}, {"synced", false}, {"detail", "37% headers"}, {"mode", "local"},
                          {"uptimeSecs", 0}, {"ended", ""},
                          {"lines", {"[--utxoindex]", "[--rpclisten=127.0.0.1:22110]", "[--archival]",
                                     "Processed 12 block headers (37) so far"}}}));

  EXPECT_EQ(stop_node(procs), "stopped");
  EXPECT_EQ(node_status(app, procs),
            (json{{"running", false}, {"synced", false}, {"detail", ""}, {"mode", ""}, {"uptimeSecs", 0},
                  {"ended", ""}, {"lines", json::array()}}));
}

TEST_F(Commands, ANodeThatEndedByItselfKeepsItsModeUntilStopped) {
  test::write_script(dir.path / "bin", "talvod", "echo 'is synced'");
  ASSERT_EQ(*start_node(app, procs, false), "started");
  ASSERT_TRUE(test::wait_until([&] { return node_status(app, procs)["running"] == false; }, 5s));
  auto status = node_status(app, procs);
  EXPECT_EQ(status["synced"], false);  // the log is not read for a node that is not running
  EXPECT_EQ(status["mode"], "local");
}

TEST_F(Commands, MissingNodeProgramLeavesEverythingAsItWas) {
  auto started = start_node(app, procs, false);
  EXPECT_EQ(started.error(), "No such file or directory (os error 2)");
  EXPECT_FALSE(is_filled(procs.node_child));
  EXPECT_EQ(procs.node_mode.get(), "");
  EXPECT_FALSE(procs.node_started.get());
  app.data_dir.reset();
  EXPECT_EQ(start_node(app, procs, false).error(), "unknown path");
  app.tool_dir.reset();
  EXPECT_EQ(start_solo_miner(app, procs, test::kPayoutAddress).error(), "unknown path");
}

TEST_F(Commands, PublicNodeAnnouncesADottedPublicAddressOnly) {
  std::string answer;
  test::LocalServer service;
  service.Get("/ip", [&](const test::Request&, test::Response& r) { r.set_content(answer, "text/plain"); });
  service.start();
  app.public_ip_service = service.url("/ip");
  tool("talvod");

  struct Case {
    std::string answer;
    bool archival;
    std::string tail;  // the arguments after the common ones
    std::string mode;
  } cases[] = {
      {" 203.0.113.7\n", true, "[--listen=0.0.0.0:22111]\n[--externalip=203.0.113.7:22111]\n[--archival]\n",
       "public-archival"},
      {"2001:db8::1", false, "[--listen=0.0.0.0:22111]\n", "public-pruned"},
      {"010.1.2.3", false, "[--listen=0.0.0.0:22111]\n", "public-pruned"},
  };
  for (const auto& c : cases) {
    answer = c.answer;
    ASSERT_EQ(start_public_node(c.archival).value, "started");
    ASSERT_TRUE(logged("node", "--listen"));
    std::this_thread::sleep_for(100ms);
    auto dir_name = c.archival ? "node-archival" : "node";
    EXPECT_EQ(log("node"), "[--appdir=" + (data / dir_name).string() +
                               "]\n[--utxoindex]\n[--rpclisten=127.0.0.1:22110]\n" + c.tail);
    EXPECT_EQ(procs.node_mode.get(), c.mode);
    stop_node(procs);
  }
}

TEST_F(Commands, SoloMinerGetsTheNodeAndTheAddress) {
  tool("talvominer");
  setenv("TOOL_SAYS", "Current hash rate is 1.52 GH/s\\n", 1);
  // Only an exact address is paid to: a typo (a checksum that fails), another case, anything around it.
  const std::string address = test::kPayoutAddress;
  std::string typo = address;
  typo[30] = typo[30] == 'q' ? 'p' : 'q';
  for (const std::string& wrong : {std::string("talvo:"), typo, "Talvo:" + address.substr(6), address + " "})
    EXPECT_EQ(start_solo_miner(app, procs, wrong).error(), "enter a valid talvo: address") << wrong;
  ASSERT_EQ(*start_solo_miner(app, procs, address), "started");
  EXPECT_EQ(*start_solo_miner(app, procs, address), "running");
  ASSERT_TRUE(logged("miner", "GH/s"));
  EXPECT_EQ(log("miner"), "[--rpcserver=127.0.0.1:22110]\n[--miningaddr=" + address + "]\nCurrent hash rate is 1.52 GH/s\n");
  EXPECT_EQ(mining_status(app, procs), (json{{"miner", true}, {"pool", false}, {"stratum", false}, {"hashrate", "1.52 GH/s"},
                                             {"poolHashrate", ""}, {"workers", 0}, {"blocks", 0}, {"lastBlock", ""},
                                             {"poolLink", ""}, {"poolError", ""}, {"poolAccepted", nullptr},
                                             {"poolRejected", nullptr}, {"poolLines", json::array()},
                  {"minerEnded", ""}, {"poolEnded", ""}, {"stratumEnded", ""}}));
  EXPECT_EQ(stop_miner(procs), "stopped");
  EXPECT_EQ(mining_status(app, procs)["miner"], false);
}

TEST_F(Commands, StratumBridgeGetsAFreshConfigurationInItsDirectory) {
  auto stratum_dir = data / "stratum";
  std::filesystem::create_directories(stratum_dir);
  test::write_file(stratum_dir / "config.yaml", "stratum_port: :1\nedited by the user, and longer than before\n");
  test::write_script(dir.path / "bin", "talvo-stratum",
                     "pwd; wc -c < config.yaml\n"
                     "echo ' worker name | avg hashrate | acc | blocks'\n"
                     "echo ' rig1 | 1.20 TH/s | 10/0/0 | 2 | 1h'\n"
                     "echo ' | 1.20 TH/s | 10/0/0 | 2 | 1h'\nexec sleep 30");
  ASSERT_EQ(*start_stratum(app, procs), "started");
  EXPECT_EQ(*start_stratum(app, procs), "running");
  const std::string expected =
      "stratum_port: :5555\ntalvod_address: localhost:22110\nmin_share_diff: 4\nextranonce_size: 2\n"
      "print_stats: true\nlog_to_file: false\n";
  EXPECT_EQ(expected.size(), 126u);
  EXPECT_EQ(test::read_file(stratum_dir / "config.yaml"), expected);
  ASSERT_TRUE(logged("stratum", "| 1h\n | 1.20"));
  EXPECT_TRUE(log("stratum").starts_with(stratum_dir.string() + "\n126\n"));

  // A pool engine beside the bridge has its own flag and rate; the solo miner's flag stays down.
  tool("engine");
  setenv("TOOL_SAYS", "GPU0: Speed: 2.15 GH/s, accepted 4\\n", 1);
  ASSERT_EQ(*start_pool_miner(app, procs, (dir.path / "bin" / "engine").string(), {}), "started");
  ASSERT_TRUE(logged("pool", "accepted"));
  EXPECT_EQ(mining_status(app, procs), (json{{"miner", false}, {"pool", true}, {"stratum", true}, {"hashrate", "1.20 TH/s"},
                                             {"poolHashrate", "2.15 GH/s"}, {"workers", 1}, {"blocks", 2}, {"lastBlock", ""},
                                             {"poolLink", "connected"}, {"poolError", ""}, {"poolAccepted", 4},
                                             {"poolRejected", nullptr}, {"poolLines", {"GPU0: Speed: 2.15 GH/s, accepted 4"}},
                                             {"minerEnded", ""}, {"poolEnded", ""}, {"stratumEnded", ""}}));
  EXPECT_EQ(stop_stratum(procs), "stopped");
  auto pool_alone = mining_status(app, procs);
  EXPECT_EQ(pool_alone["hashrate"], "0 H/s");
  EXPECT_EQ(pool_alone["poolHashrate"], "2.15 GH/s");
  EXPECT_EQ(stop_pool_miner(procs), "stopped");
  EXPECT_EQ(mining_status(app, procs)["pool"], false);
  EXPECT_EQ(mining_status(app, procs)["poolHashrate"], "");
}

TEST_F(Commands, PoolEngineRunsAsGivenWithWholeArguments) {
  tool("engine");
  auto engine = (dir.path / "bin" / "engine").string();
  EXPECT_EQ(start_pool_miner(app, procs, "   ", {}).error(), "choose your mining engine (miner .exe)");
  // The path is used untrimmed.
  EXPECT_EQ(start_pool_miner(app, procs, engine + " ", {}).error(), "No such file or directory (os error 2)");
  // The note that failed start leaves in the log (which the page shows) hides the user's password by its value.
  EXPECT_FALSE(start_pool_miner(app, procs, engine + " ", {"-p", "hunter2"}, "hunter2"));
  EXPECT_EQ(log("pool").find("hunter2"), std::string::npos) << log("pool");
  // A relative path would run whatever lies there in the host's working directory.
  const std::string relative_message = "the miner executable path must be absolute";
  for (const std::string& relative : {std::string("engine"), " " + engine, std::string("bin/engine")})
    EXPECT_EQ(start_pool_miner(app, procs, relative, {}).error(), relative_message) << relative;
  // A wallet in the arguments is an exact address, a worker's name after it or not.
  const std::string wallet = test::kPayoutAddress;
  for (const std::string& user : {std::string("talvo:qq.rig1"), wallet.substr(0, 66) + ".rig1", wallet + "q", std::string("TALVO:qq")})
    EXPECT_EQ(start_pool_miner(app, procs, engine, {"--user", user}).error(),
              "the pool wallet is not a valid talvo: address: check it for typing mistakes")
        << user;
  ASSERT_EQ(*start_pool_miner(app, procs, engine, {"--pool", "stratum+tcp://a:1", "--user", "my rig", "-w", wallet + ".rig1"}),
            "started");
  ASSERT_TRUE(logged("pool", ".rig1]"));
  EXPECT_EQ(log("pool"), "[--pool]\n[stratum+tcp://a:1]\n[--user]\n[my rig]\n[-w]\n[" + wallet + ".rig1]\n");
  EXPECT_EQ(start_pool_miner(app, procs, "engine", {}).error(), relative_message) << "checked before the running one";
  EXPECT_EQ(stop_pool_miner(procs), "stopped");
  EXPECT_EQ(stop_pool_miner(procs), "stopped");
}

}  // namespace
}  // namespace talvo
