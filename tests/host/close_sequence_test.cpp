// The close button while children run, as every shell drives it: the probe, the question, the page's
// answers and the time limit, with the window's side recorded.
#include "bridge/close_sequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvo {
namespace {

// The window's side of the close sequence, recorded; the page's answers come from the test.
struct Window {
  CloseHooks make() {
    return {
        .running_roles = [this] { return roles; },
        .run_on_page = [this](const std::string& body, std::uint64_t id) {
          scripts.push_back(body);
          ids.push_back(id);
        },
        .start_timer = [this](std::chrono::milliseconds limit) { timer = limit; },
        .stop_waiting = [this] { timer.reset(); },
        .destroy_window = [this] { ++destroyed; },
    };
  }
  // The number the last call's answer must carry.
  std::uint64_t last_call() const { return ids.back(); }
  std::vector<std::string> roles{"node", "pool"};
  std::vector<std::string> scripts;
  std::vector<std::uint64_t> ids;
  std::optional<std::chrono::milliseconds> timer;
  int destroyed = 0;
};

bool asks_quit(const std::string& script) { return script.find("__talvoAskQuit([\"node\",\"pool\"])") != std::string::npos; }

TEST(CloseSequence, ClosingWithoutChildrenClosesAtOnce) {
  Window window;
  window.roles.clear();
  CloseSequence closing(window.make());
  EXPECT_TRUE(closing.close_requested());
  EXPECT_TRUE(window.scripts.empty());
}

TEST(CloseSequence, ClosingWithChildrenProbesAsksAndFollowsTheAnswer) {
  for (const bool quit : {true, false}) {
    Window window;
    CloseSequence closing(window.make());
    EXPECT_FALSE(closing.close_requested());
    ASSERT_EQ(window.scripts.size(), 1u);
    EXPECT_FALSE(asks_quit(window.scripts[0]));
    EXPECT_EQ(window.timer, std::chrono::milliseconds(5000));
    closing.page_answered(window.last_call(), "function");
    ASSERT_EQ(window.scripts.size(), 2u);
    EXPECT_TRUE(asks_quit(window.scripts[1]));
    EXPECT_FALSE(closing.close_requested()) << "a second press waits for the open question";
    EXPECT_EQ(window.scripts.size(), 2u);
    closing.page_answered(window.last_call(), quit ? "true" : "false");
    EXPECT_EQ(window.destroyed, quit ? 1 : 0);
    EXPECT_FALSE(window.timer) << "nothing more is waited for";
    if (!quit) {
      EXPECT_FALSE(closing.close_requested()) << "kept running: the next press asks again";
      EXPECT_EQ(window.scripts.size(), 3u);
    }
  }
}

TEST(CloseSequence, APageThatStopsAnsweringIsClosedAndLateAnswersAreIgnored) {
  Window window;
  CloseSequence closing(window.make());
  closing.close_requested();
  const auto probe = window.last_call();
  closing.page_answered(probe, "function");
  const auto ask = window.last_call();
  closing.page_answered(probe, "function");  // answered twice: the second is no longer waited for
  EXPECT_EQ(window.scripts.size(), 2u);
  closing.time_up();  // the first probe was answered: probe again
  ASSERT_EQ(window.scripts.size(), 3u);
  closing.page_answered(999, "function");  // no such call
  EXPECT_EQ(window.destroyed, 0);
  closing.time_up();  // the second probe was not answered
  EXPECT_EQ(window.destroyed, 1);
  closing.page_answered(ask, "false");  // too late: the window is gone
  EXPECT_EQ(window.destroyed, 1);
}

TEST(CloseSequence, APageWithoutTheQuestionOrAFailedProbeClosesAtOnce) {
  for (const std::optional<std::string>& type : {std::optional<std::string>("undefined"), std::optional<std::string>()}) {
    Window window;
    CloseSequence closing(window.make());
    closing.close_requested();
    closing.page_answered(window.last_call(), type);
    EXPECT_EQ(window.destroyed, 1) << type.value_or("(failed)");
    EXPECT_FALSE(window.timer);
  }
}

}  // namespace
}  // namespace talvo
