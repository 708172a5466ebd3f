// A failed start's command line in the log carries no pool password.
#include "hidden_passwords.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

using Args = std::vector<std::string>;

TEST(HiddenPasswords, EachEnginesPasswordAndNothingElse) {
  const std::string H = kHiddenPassword;
  struct Case {
    Args args, shown;
  } cases[] = {
      // lolMiner, SRBMiner (BzMiner takes no password: its -p is the pool)
      {{"--algo", "TALVO", "--pool", "stratum+tcp://pool:3333", "--user", "talvo:qq.rig1", "--pass", "s3cret"},
       {"--algo", "TALVO", "--pool", "stratum+tcp://pool:3333", "--user", "talvo:qq.rig1", "--pass", H}},
      {{"--algorithm", "talvo", "--password", "s3cret", "--wallet", "w"}, {"--algorithm", "talvo", "--password", H, "--wallet", "w"}},
      {{"-a", "talvo", "-p", "stratum+tcp://pool:3333", "-w", "talvo:qq.rig1"},
       {"-a", "talvo", "-p", "stratum+tcp://pool:3333", "-w", "talvo:qq.rig1"}},
      // custom command lines
      {{"--pass=s3cret", "-PASSWD", "x y", "--pool_password", "z", "-pwd", "w"}, {"--pass=" + H, "-PASSWD", H, "--pool_password", H, "-pwd", H}},
      {{"-o", "stratum+tcp://user.rig:s3cret@pool.example:3333/path@x"}, {"-o", "stratum+tcp://user.rig:" + H + "@pool.example:3333/path@x"}},
      {{"-o", "stratum+tcp://user@pool:1", "passive", "--pass"}, {"-o", "stratum+tcp://user@pool:1", "passive", "--pass"}},
  };
  for (const auto& c : cases) EXPECT_EQ(with_passwords_hidden(c.args), c.shown) << testing::PrintToString(c.args);
}

// The page says which value is the password: hidden wherever it stands, whatever option carries it.
TEST(HiddenPasswords, TheGivenPasswordByItsValue) {
  const std::string H = kHiddenPassword;
  struct Case {
    Args args;
    std::string password;
    Args shown;
  } cases[] = {
      {{"-o", "pool:3333", "-p", "hunter2"}, "hunter2", {"-o", "pool:3333", "-p", H}},
      {{"--cfg=user:w,pw:hunter2,hunter2"}, "hunter2", {"--cfg=user:w,pw:" + H + "," + H}},
      {{"-p", "hunter2"}, "", {"-p", "hunter2"}},  // no password of the user's own: nothing to hide by value
      {{"--pass", "hunter2", "-x", "hunter2"}, "hunter2", {"--pass", H, "-x", H}},
      {{"-p", "ss"}, "s", {"-p", H + H}},  // the stand-in, which holds an "s", is never searched again
  };
  for (const auto& c : cases)
    EXPECT_EQ(with_passwords_hidden(c.args, c.password), c.shown) << testing::PrintToString(c.args);
}

}  // namespace
}  // namespace talvo
