// When closing the window asks the page first, what the page's answers mean, and when its silence
// closes the window.
#include "quit_question.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

using Step = QuitQuestion::Step;

// A question that the page's probe has let through to the user.
QuitQuestion asking() {
  QuitQuestion question;
  EXPECT_EQ(question.close_requested({"miner"}), Step::probe);
  EXPECT_EQ(question.probed("function"), Step::ask);
  return question;
}

TEST(QuitQuestion, AsksOnlyWhileChildrenRunAndOnlyOnceAtATime) {
  QuitQuestion question;
  EXPECT_EQ(question.close_requested({}), Step::close);
  EXPECT_EQ(question.close_requested({"node", "pool"}), Step::probe);
  EXPECT_EQ(question.close_requested({"node", "pool"}), Step::wait);
  EXPECT_EQ(question.probed("function"), Step::ask);
  EXPECT_EQ(question.close_requested({"node", "pool"}), Step::wait);
  EXPECT_EQ(question.close_requested({}), Step::wait);  // the open question still decides
  EXPECT_FALSE(question.answered(false));
  EXPECT_EQ(question.close_requested({"node"}), Step::probe);  // kept running: the next close asks again
}

TEST(QuitQuestion, APageWithoutTheQuestionClosesAtOnce) {
  for (const std::optional<std::string>& type : {std::optional<std::string>("undefined"), std::optional<std::string>()}) {
    QuitQuestion question;
    ASSERT_EQ(question.close_requested({"node"}), Step::probe);
    EXPECT_EQ(question.probed(type), Step::close) << type.value_or("no answer");
    EXPECT_EQ(question.close_requested({"node"}), Step::probe) << "the question is over";
  }
}

TEST(QuitQuestion, OnlyAPlainNoKeepsTheWindow) {
  struct Case {
    std::optional<bool> answer;
    bool closes;
  } cases[] = {{true, true}, {false, false}, {std::nullopt, true}};
  for (const auto& c : cases) {
    QuitQuestion question = asking();
    EXPECT_EQ(question.answered(c.answer), c.closes) << (c.answer ? (*c.answer ? "true" : "false") : "none");
    EXPECT_EQ(question.close_requested({"miner"}), Step::probe) << "the question is over";
  }
}

TEST(QuitQuestion, TheUserMayTakeTheirTimeWhileThePageAnswersProbes) {
  QuitQuestion question = asking();
  for (int limit_passed = 0; limit_passed < 3; ++limit_passed) {
    EXPECT_EQ(question.time_up(), Step::probe);
    EXPECT_EQ(question.probed("function"), Step::wait);
  }
  EXPECT_FALSE(question.answered(false));
}

TEST(QuitQuestion, APageThatStopsAnsweringProbesClosesAfterTheLimit) {
  QuitQuestion before_asking;
  ASSERT_EQ(before_asking.close_requested({"node"}), Step::probe);
  EXPECT_EQ(before_asking.time_up(), Step::close);

  // Silent, or answering only with failures (its process is gone): both close at the next limit.
  for (bool failed_probe : {false, true}) {
    QuitQuestion while_asking = asking();
    ASSERT_EQ(while_asking.time_up(), Step::probe);
    if (failed_probe) {
      EXPECT_EQ(while_asking.probed(std::nullopt), Step::wait);
    }
    EXPECT_EQ(while_asking.time_up(), Step::close) << (failed_probe ? "a failed probe" : "no answer");
    EXPECT_EQ(while_asking.close_requested({"node"}), Step::probe) << "the question is over";
  }
}

}  // namespace
}  // namespace talvo
