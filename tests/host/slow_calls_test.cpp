// Stop is never behind a slow call: the real command table through the call broker, with a public address
// service that never answers and a talvoctl that hangs, while the page stops a miner.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "bridge/call_broker.h"
#include "bridge/call_message.h"
#include "commands/node_commands.h"
#include "local_server.h"
#include "test_support.h"

namespace talvo {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Only ends a test that would otherwise hang for good; no speed is measured.
constexpr auto kHangGuard = 30s;

class SlowCalls : public testing::Test {
 protected:
  struct Recorder : Responder {
    Recorder(SlowCalls& test, std::string label) : test(test), label(std::move(label)) {}
    void answer(const std::string& reply) override { test.answers.emplace_back(label, json::parse(reply)); }
    SlowCalls& test;
    std::string label;
  };

  SlowCalls() {
    app.public_ip_service = "http://127.0.0.1:" + std::to_string(silent.port()) + "/ip";
    // Long enough to stop meanwhile, short enough for the test to see their end.
    app.limits.public_ip = 3s;
    app.limits.peer_count = 3s;
    test::write_script(dir.path / "bin", "talvod", "exec sleep 30");
    test::write_script(dir.path / "bin", "talvominer", "exec sleep 30");
    test::write_script(dir.path / "bin", "talvoctl", "exec sleep 30");
  }

  void call(const std::string& label, const std::string& name, const json& args = json::object()) {
    broker.submit(json{{"name", name}, {"args", args}}.dump(), std::make_unique<Recorder>(*this, label));
  }

  std::vector<std::string> order() const {
    std::vector<std::string> labels;
    for (const auto& [label, reply] : answers) labels.push_back(label);
    return labels;
  }

  json answer_of(const std::string& label) const {
    for (const auto& [l, reply] : answers)
      if (l == label) return reply;
    return nullptr;
  }

  // Drains on every wake until `label` is answered; false when the hang guard runs out first.
  bool wait_for_answer(const std::string& label) {
    const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
    for (;;) {
      int seen;
      {
        std::lock_guard guard(lock);
        seen = wakes;
      }
      broker.drain();
      if (!answer_of(label).is_null()) return true;
      std::unique_lock guard(lock);
      if (!woken.wait_until(guard, deadline, [&] { return wakes > seen; })) return false;
    }
  }

  test::TempDir dir;
  test::Listener silent;
  AppContext app = test::app_in(dir.path);
  test::ProcsGuard guard;
  std::mutex lock;
  std::condition_variable woken;
  int wakes = 0;
  std::vector<std::pair<std::string, json>> answers;
  CallBroker broker{command_table(), app, guard.procs, [this] {
                      {
                        std::lock_guard g(lock);
                        ++wakes;
                      }
                      woken.notify_all();
                    }};
};

TEST_F(SlowCalls, AStopIsAnsweredWhileAPublicNodeWaitsForItsAddressAndWhileTalvoctlHangs) {
  for (const char* slow : {"start_network_node", "node_peers"}) {
    SCOPED_TRACE(slow);
    answers.clear();
    call("start miner", "start_solo_miner", {{"address", "talvo:qq"}});
    call("slow", slow, {{"archival", false}});
    call("stop miner", "stop_miner");
    call("miner running?", "mining_status");
    ASSERT_TRUE(wait_for_answer("miner running?"));
    EXPECT_EQ(order(), (std::vector<std::string>{"start miner", "stop miner", "miner running?"}))
        << "a process command waited behind " << slow;
    EXPECT_EQ(answer_of("miner running?")["value"]["miner"], false);
    ASSERT_TRUE(wait_for_answer("slow"));
    broker.drain();
    call("stop node", "stop_node");
    ASSERT_TRUE(wait_for_answer("stop node"));
  }
}

TEST_F(SlowCalls, AStopDuringTheAddressLookupCancelsThePublicNodeAndAStopBeforeItDoesNot) {
  call("stop before", "stop_node");
  call("start", "start_network_node", {{"archival", false}});
  call("stop during", "stop_node");
  ASSERT_TRUE(wait_for_answer("start"));
  EXPECT_EQ(order(), (std::vector<std::string>{"stop before", "stop during", "start"}));
  EXPECT_EQ(answer_of("start"), (json{{"ok", false}, {"error", kStoppedBeforeStart}}));
  EXPECT_FALSE(is_filled(guard.procs.node_child)) << "the node stopped before it started must not run";

  call("start again", "start_network_node", {{"archival", true}});
  call("local node meanwhile", "start_node", {{"archival", false}});
  ASSERT_TRUE(wait_for_answer("start again"));
  EXPECT_EQ(answer_of("local node meanwhile")["value"], "started");
  EXPECT_EQ(answer_of("start again")["value"], "running") << "the node started meanwhile is kept";
  EXPECT_EQ(guard.procs.node_mode.get(), "local");
}

}  // namespace
}  // namespace talvo
