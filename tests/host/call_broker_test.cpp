#include "bridge/call_broker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <stdexcept>

#include "app_context.h"
#include "bridge/call_message.h"
#include "procs.h"

namespace talvo {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

// Only ends a test that would otherwise hang for good (a call stuck behind another); no speed is measured.
constexpr auto kHangGuard = 30s;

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

// The test thread plays the shell's UI thread: it submits, drains and holds the responders' records.
class Broker : public testing::Test {
 protected:
  struct Recorder : Responder {
    Recorder(Broker& test, std::string label) : test(test), label(std::move(label)) {}
    ~Recorder() override { ++test.released; }
    void answer(const std::string& reply) override { test.answers.emplace_back(label, json::parse(reply)); }
    Broker& test;
    std::string label;
  };

  ~Broker() override {
    relay_started.open();
    relay_released.open();
  }

  // Submits `name` with `args`; its answer is recorded under `label`.
  void call(const std::string& label, const std::string& name, const json& args = json::object()) {
    broker.submit(json{{"name", name}, {"args", args}}.dump(), std::make_unique<Recorder>(*this, label));
  }

  bool answered(const std::string& label) const {
    return std::ranges::any_of(answers, [&](const auto& a) { return a.first == label; });
  }

  json answer_of(const std::string& label) const {
    for (const auto& [l, reply] : answers)
      if (l == label) return reply;
    return nullptr;
  }

  std::vector<std::string> answer_order() const {
    std::vector<std::string> order;
    for (const auto& a : answers) order.push_back(a.first);
    return order;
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
      if (answered(label)) return true;
      std::unique_lock guard(lock);
      if (!woken.wait_until(guard, deadline, [&] { return wakes > seen; })) return false;
    }
  }

  Gate relay_started, relay_released;
  std::mutex lock;
  std::condition_variable woken;
  int wakes = 0;
  std::vector<std::pair<std::string, json>> answers;
  int released = 0;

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
  CallBroker broker{table, app, procs, [this] {
                      {
                        std::lock_guard guard(lock);
                        ++wakes;
                      }
                      woken.notify_all();
                    }};
};

TEST_F(Broker, EachCallIsAnsweredThroughItsOwnResponder) {
  broker.submit("not json", std::make_unique<Recorder>(*this, "malformed"));
  EXPECT_EQ(answer_of("malformed"), (json{{"ok", false}, {"error", kMalformedCall}})) << "answered at once";

  call("echo a", "echo", {{"say", "a"}});
  call("echo b", "echo", {{"say", "b"}});
  call("refuse", "refuse");
  call("throw", "throw");
  call("unknown", "nope");
  call("bad args", "echo", {{"say", 1}});
  ASSERT_TRUE(wait_for_answer("bad args"));
  EXPECT_EQ(answer_of("echo a"), (json{{"ok", true}, {"value", "a"}}));
  EXPECT_EQ(answer_of("echo b"), (json{{"ok", true}, {"value", "b"}}));
  EXPECT_EQ(answer_of("refuse"), (json{{"ok", false}, {"error", "refused"}}));
  EXPECT_EQ(answer_of("throw"), (json{{"ok", false}, {"error", "broken"}})) << "a throwing command ends no host";
  EXPECT_EQ(answer_of("unknown"), (json{{"ok", false}, {"error", "Command nope not found"}}));
  EXPECT_EQ(answer_of("bad args")["ok"], false);
  EXPECT_EQ(answer_order(),
            (std::vector<std::string>{"malformed", "echo a", "echo b", "refuse", "throw", "unknown", "bad args"}));
}

TEST_F(Broker, AHeldRelayCallHoldsNoProcessCommandAndEachLaneKeepsItsOrder) {
  call("relay 1", "slow_relay", {{"say", "1"}});
  relay_started.wait();
  call("relay 2", "slow_relay", {{"say", "2"}});
  for (auto label : {"stop 1", "stop 2", "stop 3"}) call(label, "echo", {{"say", label}});

  ASSERT_TRUE(wait_for_answer("stop 3")) << "a process command waited behind a relay call";
  EXPECT_EQ(answer_order(), (std::vector<std::string>{"stop 1", "stop 2", "stop 3"}));

  relay_released.open();
  ASSERT_TRUE(wait_for_answer("relay 2"));
  EXPECT_EQ(answer_order(), (std::vector<std::string>{"stop 1", "stop 2", "stop 3", "relay 1", "relay 2"}));
  EXPECT_EQ(answer_of("relay 2"), (json{{"ok", true}, {"value", "2"}}));
}

TEST_F(Broker, ClosingReleasesWaitingRepliesUnansweredAndRefusesNewCalls) {
  call("running", "slow_relay", {{"say", "late"}});
  relay_started.wait();
  call("queued", "slow_relay", {{"say", "never"}});
  broker.close();
  EXPECT_EQ(released, 2);
  call("after close", "echo", {{"say", "x"}});
  EXPECT_EQ(released, 3);

  relay_released.open();
  EXPECT_TRUE(broker.join(kHangGuard));  // the running call finished; its answer has nowhere to go
  broker.drain();
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace talvo
