/*
 * Pins down the text helpers on small literal inputs: cutting into lines and words, trimming, and
 * checking and repairing UTF-8. Most inputs sit at an edge, such as empty text, a missing last
 * line feed or a character cut in two.
 */
#include "text.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

using Lines = std::vector<std::string_view>;

// A line feed ends a line and does not open another, so "a\n" is one line and empty text is none.
TEST(SplitLines, CutsAtLineFeedsAndDropsTheCarriageReturnBeforeThem) {
  struct Case {
    std::string_view text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\rb\r", {"a\rb\r"}},  // a lone carriage return is text
      {"a\r\r\n", {"a\r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << testing::PrintToString(c.text);
}

// A broken sequence becomes a single replacement character, not one for each byte: the three
// surrogate bytes ED A0 80 give one EF BF BD.
TEST(Utf8, StrictCheckAndRepair) {
  struct Case {
    std::string_view bytes;
    bool valid;
    std::string_view repaired;
  } cases[] = {
      {"plain", true, "plain"},
      {"\xC3\xA9t\xC3\xA9", true, "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
      {"\xA9t\xC3\xA9", false, "\xEF\xBF\xBDt\xC3\xA9"},      // starts inside a character
      {"ab\xE2\x82", false, "ab\xEF\xBF\xBD"},                 // cut at the end
      {"\xC0\xAF", false, "\xEF\xBF\xBD"},                     // overlong
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD"},                 // surrogate
      {"a\xFFz", false, "a\xEF\xBF\xBDz"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    EXPECT_EQ(repair_utf8(c.bytes), c.repaired) << testing::PrintToString(c.bytes);
  }
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim(" \t2.00 TH/s \r\n"), "2.00 TH/s");
  // The literal is split because a hex escape takes every hex digit after it and would swallow the
  // 1.
  EXPECT_EQ(trim("\xC2\xA0" "1 GH/s\xE3\x80\x80"), "1 GH/s");  // no-break space, ideographic space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("a b"), "a b");
  EXPECT_EQ(trim("\xC3\xA9"), "\xC3\xA9");
}

TEST(SplitWords, SplitsAtRunsOfWhiteSpace) {
  EXPECT_EQ(split_words("Speed:  2.15\tGH/s x"), (Lines{"Speed:", "2.15", "GH/s", "x"}));
  EXPECT_EQ(split_words("  "), Lines{});
}

}  // namespace
}  // namespace talvo
