// When closing the window asks the page first, and what the page's answer means.
#include "quit_question.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

using Step = QuitQuestion::Step;

TEST(QuitQuestion, AsksOnlyWhileChildrenRunAndOnlyOnceAtATime) {
  QuitQuestion question;
  EXPECT_EQ(question.close_requested({}), Step::close);
  EXPECT_EQ(question.close_requested({"node", "pool"}), Step::ask);
  EXPECT_EQ(question.close_requested({"node", "pool"}), Step::ignore);
  EXPECT_EQ(question.close_requested({}), Step::ignore);  // the open question still decides
  EXPECT_FALSE(question.answered(false));
  EXPECT_EQ(question.close_requested({"node"}), Step::ask);  // kept running: the next close asks again
}

TEST(QuitQuestion, OnlyAPlainNoKeepsTheWindow) {
  struct Case {
    std::optional<bool> answer;
    bool closes;
  } cases[] = {{true, true}, {false, false}, {std::nullopt, true}};
  for (const auto& c : cases) {
    QuitQuestion question;
    ASSERT_EQ(question.close_requested({"miner"}), Step::ask);
    EXPECT_EQ(question.answered(c.answer), c.closes) << (c.answer ? (*c.answer ? "true" : "false") : "none");
    EXPECT_EQ(question.close_requested({"miner"}), Step::ask) << "the question is over";
  }
}

}  // namespace
}  // namespace talvo
