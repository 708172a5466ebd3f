// The Windows back end: command-line quoting as a child reads it back, launching with the log,
// watching and ending children, the job that ends them with the host, paths, the peer probe.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>

#include "commands/miner_commands.h"
#include "commands/probes.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/windows/windows_rules.h"
#include "procs.h"
#include "test_support.h"
#include "text.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using platform::Command;
namespace fs = std::filesystem;

// The helper programs are built beside this test.
fs::path helper(const std::string& name) { return platform::executable_dir().value() / (name + ".exe"); }

// An open handle to a process, to watch it after the registry let go of it.
struct ProcessWatch {
  // Null when the process could not be opened. While it is open, Windows keeps the process object,
  // so the exit code stays readable after the end.
  HANDLE process;
  explicit ProcessWatch(unsigned long pid)
      : process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {}
  ~ProcessWatch() {
    if (process) CloseHandle(process);
  }
  // A limit of 0 only looks and does not wait. A null handle answers false, so a process that
  // could not be opened never passes for one that ended.
  bool ended_within(DWORD ms) const { return process && WaitForSingleObject(process, ms) == WAIT_OBJECT_0; }
  // Ask only after ended_within answered true: for a running process Windows reports STILL_ACTIVE
  // here, not a real code.
  DWORD exit_code() const {
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return code;
  }
};

// Starts the helper program through the real launch path and looks at the registry slot and the
// log. Member order matters: guard is destroyed before dir, so the children are ended before the
// directory that holds their log is removed, and slot refers into guard.
class Launching : public testing::Test {
 protected:
  test::TempDir dir;
  AppContext app = test::app_in(dir.path);
  test::ProcsGuard guard;
  ChildSlot& slot = guard.procs.pool_child;

  fs::path log() const { return dir.path / "data" / "logs" / "pool.log"; }
  std::string log_text() const { return test::read_file(log()); }

  // The launched child's process id.
  Result<unsigned long> launch(const Command& command) {
    // The name "pool" leads to the file that log() reads. On failure the slot is left as it was.
    auto child = spawn_logged(app, command, "pool");
    if (!child) return Result<unsigned long>::failure(child.error());
    // Read before the move below gives the child to the slot.
    auto pid = child->process_id();
    slot.set(std::move(*child));
    return pid;
  }
  Command tool(std::vector<std::string> args) { return {helper("host_child_tool"), std::move(args), std::nullopt}; }
  // Until a `say started` child has printed. Under Wine a child ended while it still sets up its
  // console leaves the console host behind, holding the child's log open until the test ends.
  bool wait_until_started() const {
    // Compares the whole log, so it suits only children started with "say started".
    return test::wait_until([&] { return log_text() == "started\n"; }, 10s);
  }
};

// The child prints each argument in brackets on a line of its own, which makes empty arguments and
// spaces at the end visible.
TEST_F(Launching, EachArgumentArrivesWholeWhateverItHolds) {
  std::vector<std::string> args = {
      "plain", "two words", "", "\"", "say \"hi\"", "a\\b", "a\\\\b", "ends\\", "ends \\", "ends\\\\", "\\\"",
      "a\\\"b", "a\\\\\"b", "\\\\server\\share\\", "tab\there", "--opt=\"x y\"", "\xC3\xBC" "ber \xE2\x82\xAC",
      "\"\"", "\\"};
  std::vector<std::string> command = {"argv"};
  command.insert(command.end(), args.begin(), args.end());
  ASSERT_TRUE(launch(tool(command)));
  // The log is compared only after the child has ended, when its output is complete.
  ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 10s));
  std::string expected;
  for (const auto& arg : args) expected += "[" + arg + "]\n";
  EXPECT_EQ(log_text(), expected);
}

TEST(CommandLine, QuotesOnlyWhereNeededAndDoublesBackslashesOnlyBeforeQuotes) {
  struct Case {
    std::string arg;
    std::string written;
  } cases[] = {
      {"plain", "plain"},         {"a b", "\"a b\""},        {"", "\"\""},
      {"a\"b", "\"a\\\"b\""},     {"a\\b", "a\\b"},          {"a b\\", "\"a b\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""}, {"tab\tx", "\"tab\tx\""}, {"\\\\server\\x", "\\\\server\\x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::windows_command_line("C:\\bin\\t.exe", {c.arg}), "\"C:\\bin\\t.exe\" " + c.written) << c.arg;
}

// The exact text fails if one stream is lost or if its lines land out of turn.
TEST_F(Launching, BothStreamsInterleaveInOneFileInWriteOrder) {
  ASSERT_TRUE(launch(tool({"streams"})));
  ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 10s));
  EXPECT_EQ(log_text(), "out1\nerr1\nout2\nerr2\n");
}

// The second text is shorter than the first on purpose: a log not emptied at the start would show
// the tail of the old line behind "second".
TEST_F(Launching, EachRunStartsItsLogAfreshAndTheLogCanBeReadMeanwhile) {
  ASSERT_TRUE(launch(tool({"say", "first run, a longer line"})));
  ASSERT_TRUE(test::wait_until([&] { return !log_text().empty(); }, 10s));
  kill(slot);
  ASSERT_TRUE(launch(tool({"say", "second"})));
  ASSERT_TRUE(test::wait_until([&] { return !log_text().empty(); }, 10s));
  EXPECT_EQ(log_text(), "second\n");
  EXPECT_TRUE(is_running(slot)) << "read while the child still writes";
}

TEST_F(Launching, TheWorkingDirectoryIsUsed) {
  auto work = dir.path / "work dir";
  fs::create_directories(work);
  ASSERT_TRUE(launch({helper("host_child_tool"), {"cwd"}, work}));
  ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 10s));
  auto text = log_text();
  ASSERT_TRUE(text.ends_with("\n")) << text;
  // Compared as directories, not as text, because Windows can spell one directory in several ways.
  // The last character cut off is the line feed.
  EXPECT_TRUE(fs::equivalent(platform::path_from_utf8(text.substr(0, text.size() - 1)), work)) << text;
  EXPECT_FALSE(launch({helper("host_child_tool"), {"cwd"}, dir.path / "nowhere"}));
}

// The log is replaced even though nothing ran: "old output" gives way to the reason and the
// command line as it was written, with only "my rig" and the program path in quotes.
TEST_F(Launching, AMissingProgramGivesTheSystemTextWithCodeTwoAndTheLogExplainsIt) {
  fs::create_directories(log().parent_path());
  // The directory must exist for the file itself to be what is missing. Without it Windows reports
  // a different code, as the later launch shows.
  fs::create_directories(dir.path / "bin");
  test::write_file(log(), "old output");
  auto program = dir.path / "bin" / "talvominer.exe";
  auto missing = launch({program, {"--user", "my rig"}, std::nullopt});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), platform::system_error_text(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(missing.error().ends_with(" (os error 2)")) << missing.error();
  EXPECT_GT(missing.error().size(), std::string(" (os error 2)").size());
  EXPECT_EQ(log_text(), "could not start: " + missing.error() + "\ncommand: \"" + platform::path_to_utf8(program) +
                            "\" --user \"my rig\"\n");
  EXPECT_FALSE(is_filled(slot));
  // Without the tool directory the system reports the path, not the file, as missing.
  auto no_tools = launch({dir.path / "no-bin" / "talvominer.exe", {}, std::nullopt});
  EXPECT_EQ(no_tools.error(), platform::system_error_text(ERROR_PATH_NOT_FOUND));

  // With no data directory there is no place for the log, and the launch fails even for a program
  // that exists.
  app.data_dir.reset();
  EXPECT_EQ(launch(tool({"exit", "0"})).error(), "unknown path");
}

// cmd.exe would read the engine's command line again by rules no quoting protects against.
TEST_F(Launching, ThePoolEngineIsAnAbsolutePathAndNoBatchFile) {
  const std::string refused_batch = "the miner executable cannot be a .bat or .cmd file: choose the program itself";
  for (std::string name : {"engine.bat", "engine.Cmd"}) {
    // The file really exists, so the refusal comes from its name and not from a failed start.
    test::write_file(dir.path / name, "@echo ran\r\n");
    auto engine = (dir.path / name).string();
    EXPECT_EQ(start_pool_miner(app, guard.procs, engine, {"a&b"}).error(), refused_batch) << name;
    // Windows drops dots and spaces at the end of a file name, so "engine.bat. " would still open
    // engine.bat.
    EXPECT_EQ(start_pool_miner(app, guard.procs, engine + ". ", {}).error(), refused_batch) << name;
  }
  // A bare name, a path without a drive and a drive without a leading backslash: each depends on
  // the current directory or drive, so none counts as absolute.
  for (std::string relative : {"host_child_tool.exe", "\\host_child_tool.exe", "C:host_child_tool.exe"})
    EXPECT_EQ(start_pool_miner(app, guard.procs, relative, {}).error(), "the miner executable path must be absolute")
        << relative;
  EXPECT_FALSE(is_filled(slot));
}

// A link put in place of a file the host writes would have it empty or replace the file it leads to.
// (Wine makes no symbolic links: there that half is skipped; it makes hard links.)
TEST_F(Launching, ALinkInPlaceOfALogOrConfigIsRefusedAndItsTargetKept) {
  // Stands for a file that is not the host's own. Its text is read back after both refusals to
  // show that neither write went through the link.
  auto target = dir.path / "secret.txt";
  auto config = dir.path / "config.yaml";
  fs::create_directories(log().parent_path());
  struct Case {
    const char* kind;
    void (*make)(const fs::path&, const fs::path&, std::error_code&);
  } cases[] = {
      {"symbolic link", [](const fs::path& to, const fs::path& at, std::error_code& e) { fs::create_symlink(to, at, e); }},
      {"hard link", [](const fs::path& to, const fs::path& at, std::error_code& e) { fs::create_hard_link(to, at, e); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    test::write_file(target, "secret\n");
    std::error_code linked;
    c.make(target, log(), linked);
    // A system or file system that cannot make this kind of link skips the case instead of failing
    // it.
    if (linked) {
      std::cout << "no " << c.kind << " here: " << linked.message() << "\n";
      continue;
    }
    EXPECT_EQ(launch(tool({"say", "ran"})).error(), platform::not_own_file_text(log()));
    EXPECT_FALSE(is_filled(slot));
    c.make(target, config, linked);
    EXPECT_EQ(platform::write_file(config, "replaced").error(), platform::not_own_file_text(config));
    EXPECT_EQ(test::read_file(target), "secret\n");
    // Both names must be free again, or the next kind of link could not be made there. Removing a
    // link leaves its target alone.
    fs::remove(log());
    fs::remove(config);
  }
}

// The child appends to its log: cut while the child writes, the log goes on from its new end, with no
// gap of zeros where the old text was.
TEST_F(Launching, TheChildAppendsToItsLog) {
  // Each line "tick\n" is 5 bytes, so more than 20 means at least five lines are in the log before
  // the cut.
  ASSERT_TRUE(launch(tool({"ticks"})));
  ASSERT_TRUE(test::wait_until([&] { return log_text().size() > 20; }, 10s));
  // The child still has the log open for writing, so this open must share writing or Windows
  // refuses it.
  HANDLE cut = CreateFileW(log().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(cut, INVALID_HANDLE_VALUE);
  // A newly opened handle stands at offset 0, so this cuts the log to nothing. A child writing at
  // its own old offset would then leave zeros in front, and the log would not start with "tick".
  EXPECT_TRUE(SetEndOfFile(cut));
  CloseHandle(cut);
  ASSERT_TRUE(test::wait_until([&] { return log_text().size() > 10; }, 10s));
  EXPECT_TRUE(log_text().starts_with("tick\n")) << "a gap at the start: " << testing::PrintToString(log_text().substr(0, 8));
}

// is_filled only looks at the slot, while is_running also notices the end and empties it. That is
// why the same question gets a different answer after the first is_running.
TEST_F(Launching, AChildThatExitedIsNoticedOnce) {
  auto pid = launch(tool({"exit", "3"}));
  ASSERT_TRUE(pid);
  ASSERT_TRUE(ProcessWatch(*pid).ended_within(10000));
  EXPECT_TRUE(is_filled(slot)) << "stays until someone looks";
  EXPECT_FALSE(is_running(slot));
  EXPECT_FALSE(is_filled(slot));
  EXPECT_FALSE(is_running(slot));
}

// The status answers show how a role's child ended; the system's failure codes read as they are looked up.
TEST_F(Launching, HowAChildEndedIsKeptWithItsExitCode) {
  // Small codes are shown in decimal. -1073741819 is the signed reading of the 32-bit value
  // 3221225477, which is shown as 0xC0000005.
  struct Case {
    const char* code;
    const char* end;
  };
  for (const Case& c : {Case{"3", "exited with status 3"}, Case{"-1073741819", "exited with status 0xC0000005"}}) {
    SCOPED_TRACE(c.code);
    auto pid = launch(tool({"exit", c.code}));
    ASSERT_TRUE(pid);
    ASSERT_TRUE(ProcessWatch(*pid).ended_within(10000));
    // This call notices the end and records it, so it must come before last_end is read.
    EXPECT_FALSE(is_running(slot));
    EXPECT_EQ(slot.last_end.get(), c.end);
  }
}

TEST_F(Launching, KillEndsTheChildWithExitCodeOneAndEmptiesTheSlot) {
  kill(slot);  // empty: nothing happens
  auto pid = launch(tool({"say", "started"}));
  ASSERT_TRUE(pid);
  // Opened before the kill, since the slot lets go of the child there and the exit code is read
  // afterwards.
  ProcessWatch watch(*pid);
  ASSERT_TRUE(wait_until_started());
  EXPECT_TRUE(is_running(slot));
  kill(slot);
  EXPECT_FALSE(is_filled(slot));
  EXPECT_TRUE(watch.ended_within(5000));
  EXPECT_EQ(watch.exit_code(), 1u);

  ASSERT_TRUE(launch(tool({"exit", "0"})));
  // Gives the child time to end by itself. Waiting with is_running would empty the slot, and kill
  // would then meet an empty one.
  std::this_thread::sleep_for(500ms);
  kill(slot);  // already ended by itself
  EXPECT_FALSE(is_filled(slot));
}

TEST_F(Launching, ClosingTheWindowEndsEveryChild) {
  Procs& procs = guard.procs;
  std::vector<std::unique_ptr<ProcessWatch>> watches;
  for (ChildSlot* each : {&procs.node_child, &procs.miner_child, &procs.stratum_child, &procs.pool_child}) {
    auto child = spawn_logged(app, tool({"say", "started"}), "pool");
    ASSERT_TRUE(child) << child.error();
    watches.push_back(std::make_unique<ProcessWatch>(child->process_id()));
    each->set(std::move(*child));
    // The four children share one log, which each start empties, so this sees the new child's line
    // and not the previous one's.
    ASSERT_TRUE(wait_until_started());
  }
  end_all_children(procs);
  for (ChildSlot* each : {&procs.node_child, &procs.miner_child, &procs.stratum_child, &procs.pool_child})
    EXPECT_FALSE(is_filled(*each));
  for (const auto& watch : watches) EXPECT_TRUE(watch->ended_within(5000));
}

TEST(ChildrenJob, ChildrenEndWhenTheHostIsKilled) {
  test::TempDir dir;
  auto out = dir.path / "host.out";
  Command host{helper("host_spawn_and_wait"),
               {(dir.path / "data").string(), helper("host_child_tool").string(), "sleep", "60000"},
               std::nullopt};
  auto launched = platform::spawn_logged_to(host, out);
  ASSERT_TRUE(launched) << launched.error();
  // The host prints its child's process id. Waiting for the line feed keeps a half-written number
  // from being read.
  ASSERT_TRUE(test::wait_until([&] { return test::read_file(out).ends_with("\n"); }, 20s)) << test::read_file(out);
  ProcessWatch child(std::stoul(test::read_file(out)));
  ASSERT_TRUE(child.process);
  // Shows the child alive before its host is ended, so the end seen below follows from the host's.
  EXPECT_FALSE(child.ended_within(0));
  platform::terminate(*launched);  // TerminateProcess: no code of the host runs
  EXPECT_TRUE(child.ended_within(10000)) << "the child outlived its host";
}

TEST(Paths, RoamingApplicationDataAndTheToolsBesideTheExecutable) {
  auto folder = platform::user_data_folder();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->is_absolute());
  EXPECT_EQ(folder->filename(), "Roaming");
  auto app = AppContext::from_system();
  EXPECT_EQ(app.data_dir, *folder / "org.talvo.desktop");
  EXPECT_EQ(app.tool_dir, helper("x").parent_path() / "bin");
  EXPECT_EQ(tool_path(app, "talvod")->filename(), "talvod.exe");
}

TEST(Paths, TheDriveRootOfTheDataDirectory) {
  struct Case {
    std::string path;
    std::string root;
  } cases[] = {{"D:\\Users\\me\\AppData\\Roaming\\app", "D:\\"},
               {"\\\\?\\D:\\Users\\me", "C:\\"},
               {".", "C:\\"},
               {"e:x", "e:\\"},
               {"D:", "C:\\"}};
  for (const auto& c : cases) EXPECT_EQ(platform::windows_drive_root(c.path), c.root) << c.path;
  test::TempDir dir;
  // The data directory has not been made at this point, yet its drive must still report free
  // space.
  EXPECT_GT(disk_free_gb(test::app_in(dir.path)), 0.0);
}

// Puts a copy of the helper where the app looks for talvoctl. Since node_peers writes the command
// line itself, the behaviour wanted from the helper travels in an environment variable.
class PeerProbe : public testing::Test {
 protected:
  test::TempDir dir;
  AppContext app = test::app_in(dir.path);
  void SetUp() override {
    fs::create_directories(*app.tool_dir);
    fs::copy_file(helper("host_child_tool"), *app.tool_dir / "talvoctl.exe");
  }
  // A null value deletes the variable, so children of later tests do not inherit the mode.
  void TearDown() override { SetEnvironmentVariableA("CHILD_TOOL_PEERS", nullptr); }
  void peers_mode(const char* mode) {
    SetEnvironmentVariableA("CHILD_TOOL_PEERS", mode);
  }
};

TEST_F(PeerProbe, CountsThePeersThatTalvoctlLists) {
  peers_mode("list");
  EXPECT_EQ(node_peers(app), 3u);
  peers_mode("early");
  EXPECT_EQ(node_peers(app), 1u) << "waits for a client that closed its output early";
  fs::remove(*app.tool_dir / "talvoctl.exe");
  EXPECT_EQ(node_peers(app), 0u) << "missing talvoctl";
}

// Two things are checked: the answer comes back within a bound, and the client is already gone by
// then. The 15 s bound leaves 9 s beyond the limit for ending it on a slow machine.
TEST_F(PeerProbe, AnswersZeroAndEndsAClientThatOutrunsTheLimit) {
  peers_mode("slow");
  auto pid_file = dir.path / "pid";
  SetEnvironmentVariableA("CHILD_TOOL_PID_FILE", pid_file.string().c_str());
  app.limits.peer_count = 6s;  // room for a slow start under Wine
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(node_peers(app), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
  auto pid = test::read_file(pid_file);
  // An empty file would make stoul throw. It means the client was ended before it could write its
  // id, which says nothing about the limit.
  ASSERT_FALSE(pid.empty()) << "the client did not start in time";
  ProcessWatch client(std::stoul(pid));
  // No handle means the id no longer names a process. Otherwise the client must have ended
  // already, as 0 allows no further wait.
  EXPECT_TRUE(!client.process || client.ended_within(0)) << "the client still runs";
}

}  // namespace
}  // namespace talvo
