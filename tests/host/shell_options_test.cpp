// The command line as both shells read it: the tests' switches count only under automation, and only a
// profile that allows automation accepts it.
#include "shell_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvo {
namespace {

// Puts a program name in front, as in a real argv, so the tests list only the switches. `args` is
// a copy, so the caller's vector stays unchanged.
ShellOptions parse(std::vector<const char*> args, bool automation_allowed = true) {
  args.insert(args.begin(), "talvo-desktop");
  return parse_shell_options(static_cast<int>(args.size()), args.data(), automation_allowed);
}

TEST(ShellOptions, TheTestsSwitchesCountOnlyUnderAutomation) {
  const std::vector<const char*> switches = {"--notification-record=/tmp/n.jsonl", "--file-chooser-answer=/tmp/a.csv",
                                             "--relay-post-limit-ms=250", "--stderr-messages"};
  auto with = switches;
  with.push_back("--automation");
  const ShellOptions tested = parse(with);
  EXPECT_TRUE(tested.automation);
  EXPECT_EQ(tested.notification_record, "/tmp/n.jsonl");
  EXPECT_EQ(tested.file_chooser_answer, "/tmp/a.csv");
  EXPECT_EQ(tested.relay_post_limit, std::chrono::milliseconds(250));

  // Automation is missing in two ways: the switch is not given, or it is given to a profile that
  // does not allow it. Both must leave the same options.
  for (const ShellOptions& untested : {parse(switches), parse(with, false)}) {
    EXPECT_FALSE(untested.automation);
    EXPECT_TRUE(untested.notification_record.empty());
    EXPECT_TRUE(untested.file_chooser_answer.empty());
    EXPECT_FALSE(untested.relay_post_limit);
    EXPECT_TRUE(untested.stderr_messages) << "not a test switch: the Windows program has no console";
  }
}

TEST(ShellOptions, ARelayLimitThatIsNoWholePositiveNumberIsIgnored) {
  // Zero, a negative number, a trailing unit, no digits, and a value above the largest 64-bit
  // integer, 18446744073709551615.
  for (const char* limit : {"--relay-post-limit-ms=0", "--relay-post-limit-ms=-5", "--relay-post-limit-ms=12ms",
                            "--relay-post-limit-ms=", "--relay-post-limit-ms=99999999999999999999"}) {
    // Automation is on here, so the limit is dropped for its value and not for lack of the switch.
    EXPECT_FALSE(parse({"--automation", limit}).relay_post_limit) << limit;
  }
}

}  // namespace
}  // namespace talvo
