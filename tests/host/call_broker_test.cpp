/*
 * Exercises the call broker with a small table of commands whose behaviour the tests control.
 * Calls go in through the driver, which records replies in the order they arrive, so the tests can
 * check order within a lane and independence between lanes. Two gates hold a relay command at a
 * known point: one reports that it has started, the other keeps it from finishing until the test
 * lets it.
 */
#include "bridge/call_broker.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <stdexcept>

#include "app_context.h"
#include "bridge/call_message.h"
#include "broker_driver.h"
#include "procs.h"

namespace talvo {
namespace {

using json = nlohmann::json;
using test::kHangGuard;

// Once open it stays open, so a wait that comes after open() returns at once and neither side has
// to arrive first.
class Gate {
 public:
  void open() {
    {
      std::lock_guard guard(lock_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  bool open_ = false;
};

// The test thread plays the shell's UI thread, through the driver.
class Broker : public testing::Test {
 protected:
  // Runs before the members are destroyed, so a test that stopped at a failed ASSERT does not
  // leave the relay command blocked while the driver is torn down.
  ~Broker() override {
    relay_started.open();
    relay_released.open();
  }

  Gate relay_started, relay_released;
  AppContext app;
  Procs procs;
  const CommandTable table{
      {"echo", [](Arguments& a, AppContext&, Procs&) { return Reply{true, a.text("say"), {}}; }},
      {"refuse", [](Arguments&, AppContext&, Procs&) { return Reply{false, {}, "refused"}; }},
      {"throw", [](Arguments&, AppContext&, Procs&) -> Reply { throw std::runtime_error("broken"); }},
      {"slow_relay", {[this](Arguments& a, AppContext&, Procs&) {
         relay_started.open();
         relay_released.wait();
         return Reply{true, a.text("say"), {}};
       }, Lane::relay}},
  };
  // Declared last and so destroyed first, while the table, context, registry and gates its
  // commands use still exist.
  test::BrokerDriver driver{table, app, procs};
};

TEST_F(Broker, EachCallIsAnsweredThroughItsOwnResponder) {
  driver.submit("malformed", "not json");
  EXPECT_EQ(driver.answer_of("malformed"), (json{{"ok", false}, {"error", kMalformedCall}})) << "answered at once";

  driver.call("echo a", "echo", {{"say", "a"}});
  driver.call("echo b", "echo", {{"say", "b"}});
  driver.call("refuse", "refuse");
  driver.call("throw", "throw");
  driver.call("unknown", "nope");
  driver.call("bad args", "echo", {{"say", 1}});
  // These calls share a lane that keeps its order, so the last answer implies the earlier ones.
  ASSERT_TRUE(driver.wait_for_answer("bad args"));
  EXPECT_EQ(driver.answer_of("echo a"), (json{{"ok", true}, {"value", "a"}}));
  EXPECT_EQ(driver.answer_of("echo b"), (json{{"ok", true}, {"value", "b"}}));
  EXPECT_EQ(driver.answer_of("refuse"), (json{{"ok", false}, {"error", "refused"}}));
  EXPECT_EQ(driver.answer_of("throw"), (json{{"ok", false}, {"error", "broken"}})) << "a throwing command ends no host";
  EXPECT_EQ(driver.answer_of("unknown"), (json{{"ok", false}, {"error", "Command nope not found"}}));
  EXPECT_EQ(driver.answer_of("bad args")["ok"], false);
  EXPECT_EQ(driver.order(),
            (std::vector<std::string>{"malformed", "echo a", "echo b", "refuse", "throw", "unknown", "bad args"}));
}

TEST_F(Broker, AHeldRelayCallHoldsNoProcessCommandAndEachLaneKeepsItsOrder) {
  driver.call("relay 1", "slow_relay", {{"say", "1"}});
  // Makes sure relay 1 is running and not merely queued before more calls are added.
  relay_started.wait();
  driver.call("relay 2", "slow_relay", {{"say", "2"}});
  for (auto label : {"stop 1", "stop 2", "stop 3"}) driver.call(label, "echo", {{"say", label}});

  ASSERT_TRUE(driver.wait_for_answer("stop 3")) << "a process command waited behind a relay call";
  EXPECT_EQ(driver.order(), (std::vector<std::string>{"stop 1", "stop 2", "stop 3"}));

  relay_released.open();
  ASSERT_TRUE(driver.wait_for_answer("relay 2"));
  EXPECT_EQ(driver.order(), (std::vector<std::string>{"stop 1", "stop 2", "stop 3", "relay 1", "relay 2"}));
  EXPECT_EQ(driver.answer_of("relay 2"), (json{{"ok", true}, {"value", "2"}}));
}

TEST_F(Broker, ClosingReleasesWaitingRepliesUnansweredAndRefusesNewCalls) {
  driver.call("running", "slow_relay", {{"say", "late"}});
  relay_started.wait();
  driver.call("queued", "slow_relay", {{"say", "never"}});
  driver.broker().close();
  // One for the queued call and one for the running call, whose command is still held at the gate.
  EXPECT_EQ(driver.released(), 2);
  driver.call("after close", "echo", {{"say", "x"}});
  EXPECT_EQ(driver.released(), 3);

  relay_released.open();
  // The gate has to open first, or join would wait on a command that cannot finish.
  EXPECT_TRUE(driver.broker().join(kHangGuard));  // the running call finished; its answer has nowhere to go
  driver.broker().drain();
  EXPECT_TRUE(driver.order().empty());
}

}  // namespace
}  // namespace talvo
