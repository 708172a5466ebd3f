// The host's calls on the page: what the page's answer text means, and roles that stay data.
#include "bridge/page_scripts.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(PageScripts, OnlyAPlainBooleanAnswersTheQuitQuestion) {
  const struct {
    std::optional<std::string> text;
    std::optional<bool> answer;
  } cases[] = {
      {"true", true},   {"false", false},          {std::nullopt, std::nullopt},  // the call failed
      {"\"true\"", std::nullopt},  {"1", std::nullopt}, {"null", std::nullopt},  // not a boolean
      {"", std::nullopt},          {"tru", std::nullopt},                        // not JSON
  };
  for (const auto& c : cases) EXPECT_EQ(quit_answer(c.text), c.answer) << c.text.value_or("(none)");
}

TEST(PageScripts, TheQuitQuestionNamesTheRolesAsData) {
  EXPECT_EQ(ask_quit_script({"node", "pool"}),
            "return JSON.stringify(await globalThis.__talvoAskQuit([\"node\",\"pool\"]));");
  // A quotation mark in a name is escaped: no name can end the literal and run as script.
  EXPECT_NE(ask_quit_script({"x\"]);alert(1);(["}).find("[\"x\\\"]);alert(1);([\"]"), std::string::npos);
}

}  // namespace
}  // namespace talvo
