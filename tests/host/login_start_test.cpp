#include "platform/login_start.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace talvo {
namespace {

TEST(LoginStart, ExecArgumentsAreQuotedForADesktopEntry) {
  struct Case {
    const char* argument;
    const char* exec;
  } cases[] = {
      {"/usr/lib/talvo-desktop/talvo-desktop", "/usr/lib/talvo-desktop/talvo-desktop"},
      {"/home/ann/My Apps/talvo-desktop", R"("/home/ann/My Apps/talvo-desktop")"},
      {"/opt/ann's/talvo", R"("/opt/ann's/talvo")"},
      {R"(/opt/"q"/talvo)", R"("/opt/\\"q\\"/talvo")"},           // \" in quotes, its backslash escaped as a string
      {R"(/opt/back\slash/talvo)", R"("/opt/back\\\\slash/talvo")"},  // four backslashes for one
      {"/opt/$HOME/`x`/talvo", R"("/opt/\\$HOME/\\`x\\`/talvo")"},
      {"/opt/100%/talvo", "/opt/100%%/talvo"},                      // no field code
      {"/opt/a b%/talvo", R"("/opt/a b%%/talvo")"},
      {"/opt/line\nbreak", R"("/opt/line\nbreak")"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::desktop_exec_argument(c.argument), c.exec) << c.argument;
}

#ifndef _WIN32
// The answer's state; none for a failure.
std::optional<bool> state(const Result<bool>& result) { return result ? std::optional(*result) : std::nullopt; }

TEST(LoginStart, TheEntryIsWrittenAndRemovedInTheUsersAutostartFolder) {
  test::TempDir dir;
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
  const auto entry = dir.path / "autostart" / "org.talvo.desktop.desktop";

  EXPECT_EQ(state(platform::starts_at_login()), false);
  EXPECT_EQ(state(platform::set_start_at_login(true, "/home/ann/My Apps/talvo-desktop")), true);
  EXPECT_EQ(state(platform::starts_at_login()), true);
  const std::string text = test::read_file(entry);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
  EXPECT_NE(text.find("\nExec=\"/home/ann/My Apps/talvo-desktop\"\n"), std::string::npos) << text;

  EXPECT_EQ(state(platform::set_start_at_login(false, "/unused")), false);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(state(platform::set_start_at_login(false, "/unused")), false) << "removing twice is no failure";

  // A link in the entry's place is not written through.
  std::filesystem::create_symlink(dir.path / "elsewhere", entry);
  EXPECT_FALSE(platform::set_start_at_login(true, "/opt/talvo"));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "elsewhere"));

  if (before) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}
#endif

}  // namespace
}  // namespace talvo
