#include "platform/login_start.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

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

// Only the desktop's own two ways of turning an entry off, in its [Desktop Entry] group, count.
TEST(LoginStart, AnEntryTheDesktopTurnedOffReadsOff) {
  const std::string entry = platform::autostart_entry("/opt/talvo");
  struct Case {
    std::string text;
    bool enabled;
  } cases[] = {
      {entry, true},
      {entry + "Hidden=true\n", false},
      {entry + "Hidden = true\r\n", false},
      {entry + "Hidden=false\n", true},
      {entry + "X-GNOME-Autostart-enabled=false\n", false},
      {entry + "[Desktop Action x]\nHidden=true\n", true},  // another group's key
      {entry + "NotHidden=true\n", true},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::autostart_entry_enabled(c.text), c.enabled) << c.text;
}

// The answer's state; none for a failure.
std::optional<bool> state(const Result<bool>& result) { return result ? std::optional(*result) : std::nullopt; }

#ifndef _WIN32

TEST(LoginStart, TheEntryIsWrittenAndRemovedInTheUsersAutostartFolder) {
  test::TempDir dir;
  const char* before = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
  const auto entry = dir.path / "autostart" / "org.talvo.desktop.desktop";

  const auto program = dir.path / "My Apps" / "talvo-desktop";
  std::filesystem::create_directories(program.parent_path());
  test::write_file(program, "program");
  EXPECT_EQ(state(platform::starts_at_login()), false);
  EXPECT_EQ(state(platform::set_start_at_login(true, program)), true);
  EXPECT_EQ(state(platform::starts_at_login()), true);
  const std::string text = test::read_file(entry);
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\nType=Application\n")) << text;
  EXPECT_NE(text.find("\nExec=\"" + program.string() + "\"\n"), std::string::npos) << text;

  // The desktop's own settings turned the entry off: it reads off, and on again writes a working entry.
  for (const char* off : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
    test::write_file(entry, text + off + "\n");
    EXPECT_EQ(state(platform::starts_at_login()), false) << off;
  }
  EXPECT_EQ(state(platform::set_start_at_login(true, program)), true);
  EXPECT_EQ(state(platform::starts_at_login()), true);
  // The running program's file was replaced (a package upgrade): the entry starts the file now there,
  // never the kernel's "... (deleted)"; with nothing there, nothing is written.
  EXPECT_EQ(state(platform::set_start_at_login(true, program.string() + " (deleted)")), true);
  EXPECT_EQ(test::read_file(entry), text);
  EXPECT_FALSE(platform::set_start_at_login(true, (dir.path / "gone" / "talvo-desktop (deleted)").string()));
  EXPECT_EQ(test::read_file(entry), text);

  EXPECT_EQ(state(platform::set_start_at_login(false, "/unused")), false);
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_EQ(state(platform::set_start_at_login(false, "/unused")), false) << "removing twice is no failure";

  // A link in the entry's place is not written through.
  std::filesystem::create_symlink(dir.path / "elsewhere", entry);
  EXPECT_FALSE(platform::set_start_at_login(true, program));
  EXPECT_FALSE(std::filesystem::exists(dir.path / "elsewhere"));

  if (before) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}
#else
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The Run key's value for the app as the system reads it; none when there is none.
std::optional<std::wstring> run_value() {
  wchar_t data[1024];
  DWORD size = sizeof(data);
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, platform::kLoginEntryName, RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(data);
}

TEST(LoginStart, TheValueIsWrittenAndRemovedInTheUsersRunKey) {
  const auto before = run_value();  // the test prefix's own, put back at the end

  EXPECT_EQ(state(platform::set_start_at_login(false, "unused")), false) << "removing what is not there is no failure";
  EXPECT_EQ(state(platform::starts_at_login()), false);
  const std::filesystem::path program = LR"(C:\Users\Ann\AppData\Local\Programs\TALVO Desktop\talvo-desktop.exe)";
  EXPECT_EQ(state(platform::set_start_at_login(true, program)), true);
  EXPECT_EQ(state(platform::starts_at_login()), true);
  // Quoted, or the system would run "C:\Users\Ann\AppData\Local\Programs\TALVO" with arguments.
  EXPECT_EQ(run_value(), LR"("C:\Users\Ann\AppData\Local\Programs\TALVO Desktop\talvo-desktop.exe")");
  EXPECT_EQ(state(platform::set_start_at_login(true, LR"(D:\Apps\talvo-desktop.exe)")), true) << "written again";
  EXPECT_EQ(run_value(), LR"("D:\Apps\talvo-desktop.exe")");

  EXPECT_EQ(state(platform::set_start_at_login(false, "unused")), false);
  EXPECT_EQ(state(platform::starts_at_login()), false);
  EXPECT_EQ(run_value(), std::nullopt);

  if (before)
    RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, platform::kLoginEntryName, REG_SZ, before->c_str(),
                    static_cast<DWORD>((before->size() + 1) * sizeof(wchar_t)));
}
#endif

}  // namespace
}  // namespace talvo
