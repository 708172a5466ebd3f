// Launching children with their output in a role's log, watching them and ending them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <future>
#include <memory>

#include "platform/files.h"
#include "platform/paths.h"
#include "procs.h"
#include "test_support.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using platform::Command;

class Launching : public testing::Test {
 protected:
  test::TempDir dir;
  AppContext app = test::app_in(dir.path);
  test::ProcsGuard guard;
  ChildSlot& slot = guard.procs.pool_child;

  std::filesystem::path log() const { return dir.path / "data" / "logs" / "pool.log"; }
  std::string log_text() const { return test::read_file(log()); }
  std::filesystem::path script(const std::string& body) { return test::write_script(dir.path / "bin", "tool", body); }

  // The launched child's process id.
  Result<pid_t> launch(const Command& command) {
    auto child = spawn_logged(app, command, "pool");
    if (!child) return Result<pid_t>::failure(child.error());
    auto pid = static_cast<pid_t>(child->process_id());
    slot.set(std::move(*child));
    return pid;
  }
};

TEST_F(Launching, BothStreamsInterleaveInOneFileInWriteOrder) {
  ASSERT_TRUE(launch({script("echo out1; echo err1 >&2; echo out2; echo err2 >&2"), {}, std::nullopt}));
  ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 5s));
  EXPECT_EQ(log_text(), "out1\nerr1\nout2\nerr2\n");
}

TEST_F(Launching, EachRunStartsItsLogAfresh) {
  auto tool = script("echo \"$1\"; exec sleep 30");
  ASSERT_TRUE(launch({tool, {"first run, a longer line"}, std::nullopt}));
  ASSERT_TRUE(test::wait_until([&] { return !log_text().empty(); }, 5s));
  kill(slot);
  ASSERT_TRUE(launch({tool, {"second"}, std::nullopt}));
  ASSERT_TRUE(test::wait_until([&] { return !log_text().empty(); }, 5s));
  EXPECT_EQ(log_text(), "second\n");
}

TEST_F(Launching, TheChildRunsBelowTheHostsPriority) {
  errno = 0;
  const int host = getpriority(PRIO_PROCESS, 0);
  ASSERT_EQ(errno, 0);
  ASSERT_TRUE(launch({"/usr/bin/nice", {}, std::nullopt}));  // prints its own niceness
  ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 5s));
  EXPECT_EQ(log_text(), std::to_string(std::min(host + 10, 19)) + "\n");
}

TEST_F(Launching, ArgumentsStayWholeAndTheWorkingDirectoryIsUsed) {
  auto work = dir.path / "work dir";
  std::filesystem::create_directories(work);
  ASSERT_TRUE(launch({script("pwd; for a in \"$@\"; do echo \"[$a]\"; done"), {"a b", "", "c"}, work}));
  ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 5s));
  EXPECT_EQ(log_text(), work.string() + "\n[a b]\n[]\n[c]\n");
}

// The page shows the failure text only for a moment; the log keeps it, with the command tried.
TEST_F(Launching, LaunchFailuresGiveTheSystemTextAndExplainThemselvesInTheLog) {
  std::filesystem::create_directories(log().parent_path());
  test::write_file(log(), "old output");
  auto program = dir.path / "bin" / "talvominer";
  auto missing = launch({program, {"a b", "", "it's"}, std::nullopt});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
  EXPECT_EQ(log_text(), "could not start: No such file or directory (os error 2)\ncommand: '" + program.string() +
                            "' 'a b' '' 'it'\\''s'\n");
  EXPECT_FALSE(is_filled(slot));
  // A pool engine's password stays out of the log, which the page shows.
  ASSERT_FALSE(launch({program, {"--pool", "stratum+tcp://pool:3333", "--pass", "s3cret"}, std::nullopt}));
  EXPECT_EQ(log_text(), "could not start: No such file or directory (os error 2)\ncommand: '" + program.string() +
                            "' '--pool' 'stratum+tcp://pool:3333' '--pass' '<password>'\n");

  auto plain = dir.path / "not-executable";
  test::write_file(plain, "data");
  EXPECT_EQ(launch({plain, {}, std::nullopt}).error(), "Permission denied (os error 13)");
  EXPECT_EQ(log_text(), "could not start: Permission denied (os error 13)\ncommand: '" + plain.string() + "'\n");
  auto nowhere = dir.path / "nowhere";
  EXPECT_EQ(launch({plain, {"x"}, nowhere}).error(), "No such file or directory (os error 2)");
  EXPECT_EQ(log_text(), "could not start: No such file or directory (os error 2)\ncommand: '" + plain.string() +
                            "' 'x'\nworking directory: " + nowhere.string() + "\n");
}

TEST_F(Launching, LogAndDirectoryFailures) {
  app.data_dir.reset();
  EXPECT_EQ(launch({script("true"), {}, std::nullopt}).error(), "unknown path");
  app.data_dir = dir.path / "a file";
  test::write_file(*app.data_dir, "");
  EXPECT_EQ(launch({script("true"), {}, std::nullopt}).error(), "Not a directory (os error 20)");
}

// Other users of the machine must not read the logs nor the web view's storage (the keystore).
TEST_F(Launching, TheDataDirectoryAndTheLogsAreTheOwnersAlone) {
  namespace fs = std::filesystem;
  const mode_t usual = umask(022);
  const auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions()) & 0777; };
  ASSERT_TRUE(launch({script("true"), {}, std::nullopt}));
  EXPECT_EQ(mode(*app.data_dir), 0700u);
  EXPECT_EQ(mode(log()), 0600u);
  // A directory made by an earlier version is tightened, keeping the owner's own bits.
  fs::permissions(*app.data_dir, static_cast<fs::perms>(0755));
  ASSERT_TRUE(data_dir(app));
  EXPECT_EQ(mode(*app.data_dir), 0700u);
  // So is a log made by an earlier version that others could read.
  fs::permissions(log(), static_cast<fs::perms>(0644));
  ASSERT_TRUE(launch({script("true"), {}, std::nullopt}));
  EXPECT_EQ(mode(log()), 0600u);
  umask(usual);
}

// Something planted in place of a log or of the bridge's configuration: a link would have the host empty
// the file it points to (or change its rights), a named pipe would hold the launch for good. Each is
// refused before anything changes, at once.
TEST_F(Launching, ALinkOrPipeInPlaceOfALogOrConfigurationIsRefusedAndNothingChanges) {
  namespace fs = std::filesystem;
  const auto mode = [](const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions()) & 0777; };
  auto target = dir.path / "secret.txt";
  auto config = dir.path / "data" / "stratum" / "config.yaml";
  fs::create_directories(log().parent_path());
  fs::create_directories(config.parent_path());
  struct Case {
    const char* planted;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"symbolic link", [&](const fs::path& at) { fs::create_symlink(target, at); }},
      {"hard link", [&](const fs::path& at) { fs::create_hard_link(target, at); }},
      {"named pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }},
      {"named pipe with a reader", [](const fs::path& at) {
         ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
         ASSERT_GE(open(at.c_str(), O_RDONLY | O_NONBLOCK), 0);  // left open until the test ends
       }},
  };
  struct Writer {
    const char* what;
    fs::path path;
    std::function<std::string()> write;  // the failure text
  };
  const Writer writers[] = {
      {"launch", log(), [&] { return launch({script("echo ran"), {}, std::nullopt}).error(); }},
      {"configuration", config, [&] { return platform::write_file(config, "stratum_port: :5555\n").error(); }},
  };
  for (const auto& c : cases) {
    for (const auto& w : writers) {
      SCOPED_TRACE(std::string(c.planted) + " at the " + w.what);
      test::write_file(target, "secret\n");
      fs::permissions(target, static_cast<fs::perms>(0644));
      c.plant(w.path);
      if (testing::Test::HasFatalFailure()) return;
      // On a thread of its own: a launch that waited for the pipe's reader would never come back.
      auto failure = std::make_shared<std::promise<std::string>>();
      std::thread([failure, write = w.write] { failure->set_value(write()); }).detach();
      auto answer = failure->get_future();
      ASSERT_EQ(answer.wait_for(10s), std::future_status::ready) << "hangs";
      EXPECT_EQ(answer.get(), platform::path_to_utf8(w.path) +
                                  " is not a file of its own (a link, a pipe or a device is in its place): remove it");
      EXPECT_EQ(test::read_file(target), "secret\n");
      EXPECT_EQ(mode(target), 0644u);
      EXPECT_FALSE(is_filled(slot));
      fs::remove(w.path);
    }
  }
}

// The child appends to its log: cut while the child writes, the log goes on from its new end, with no
// gap of zeros where the old text was.
TEST_F(Launching, TheChildAppendsToItsLog) {
  ASSERT_TRUE(launch({script("while :; do echo tick; sleep 0.05; done"), {}, std::nullopt}));
  ASSERT_TRUE(test::wait_until([&] { return log_text().size() > 20; }, 10s));
  ASSERT_EQ(truncate(log().c_str(), 0), 0);
  ASSERT_TRUE(test::wait_until([&] { return log_text().size() > 10; }, 10s));
  EXPECT_TRUE(log_text().starts_with("tick\n")) << "a gap at the start: " << testing::PrintToString(log_text().substr(0, 8));
}

TEST_F(Launching, AChildThatExitedIsNoticedOnceAndReaped) {
  auto pid = launch({script("exit 3"), {}, std::nullopt});
  ASSERT_TRUE(pid);
  // Waits for the end without reaping it (WNOWAIT), so the slot is still the one to notice it.
  ASSERT_TRUE(test::wait_until([&] {
    siginfo_t info{};
    return waitid(P_PID, *pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == *pid;
  }, 5s));
  EXPECT_TRUE(is_filled(slot)) << "stays until someone looks";
  EXPECT_FALSE(is_running(slot));
  EXPECT_FALSE(is_filled(slot));
  EXPECT_FALSE(is_running(slot));
  EXPECT_EQ(waitpid(*pid, nullptr, WNOHANG), -1) << "left a zombie";
}

// How a child ended is kept for the status answers: a miner killed from outside must not read as an
// info line of its log.
TEST_F(Launching, HowAChildEndedIsKeptUntilTheNextStop) {
  struct Case {
    const char* body;
    const char* end;
  };
  for (const Case& c : {Case{"exit 3", "exited with status 3"},
                        Case{"kill -KILL $$", "killed by signal 9 (SIGKILL)"},
                        Case{"kill -TERM $$", "killed by signal 15 (SIGTERM)"},
                        Case{"exit 0", "exited with status 0"}}) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(launch({script(c.body), {}, std::nullopt}));
    ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 5s));
    EXPECT_EQ(slot.last_end.get(), c.end);
  }
  kill(slot);
  EXPECT_EQ(slot.last_end.get(), "") << "a stop is no end by itself";
}

TEST_F(Launching, KillEndsAndReapsTheChildAndEmptiesTheSlot) {
  kill(slot);  // empty: nothing happens
  auto pid = launch({script("exec sleep 30"), {}, std::nullopt});
  ASSERT_TRUE(pid);
  EXPECT_TRUE(is_running(slot));
  kill(slot);
  EXPECT_FALSE(is_filled(slot));
  EXPECT_EQ(::kill(*pid, 0), -1) << "still running or a zombie";

  ASSERT_TRUE(launch({script("exit 0"), {}, std::nullopt}));
  std::this_thread::sleep_for(200ms);
  kill(slot);  // already ended by itself
  EXPECT_FALSE(is_filled(slot));
}

TEST_F(Launching, NoDescriptorOfTheHostReachesTheChild) {
  auto marker = dir.path / "leak-marker";
  test::write_file(marker, "");
  int inherited = open(marker.c_str(), O_RDONLY);  // as a library might: without close-on-exec
  ASSERT_GE(inherited, 0);
  auto child = launch({"/bin/ls", {"-l", "/proc/self/fd"}, std::nullopt});
  close(inherited);
  ASSERT_TRUE(child);
  ASSERT_TRUE(test::wait_until([&] { return !is_running(slot); }, 5s));
  auto listing = log_text();
  EXPECT_NE(listing.find("pool.log"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("leak-marker"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("pipe:"), std::string::npos) << listing;
}

TEST_F(Launching, ClosingTheWindowEndsEveryChild) {
  auto tool = script("exec sleep 30");
  Procs& procs = guard.procs;
  std::vector<pid_t> pids;
  for (ChildSlot* each : {&procs.node_child, &procs.miner_child, &procs.stratum_child, &procs.pool_child}) {
    auto child = spawn_logged(app, {tool, {}, std::nullopt}, "pool");
    ASSERT_TRUE(child) << child.error();
    pids.push_back(static_cast<pid_t>(child->process_id()));
    each->set(std::move(*child));
  }
  procs.node_mode.set("local");
  end_all_children(procs);
  for (ChildSlot* each : {&procs.node_child, &procs.miner_child, &procs.stratum_child, &procs.pool_child})
    EXPECT_FALSE(is_filled(*each));
  for (pid_t pid : pids) EXPECT_EQ(::kill(pid, 0), -1) << pid << " still runs";
  EXPECT_EQ(procs.node_mode.get(), "local");
  end_all_children(procs);  // all empty: nothing happens
}

bool has_ended(pid_t pid) {
  auto stat = test::read_file("/proc/" + std::to_string(pid) + "/stat");
  auto state = stat.find(") ");
  return stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z');
}

// Ends the stand-in host and its children whatever the test's outcome, so a failure leaves no
// 60-second sleeper behind. The children are held by pidfds: a reused process id is never hit.
// (Raw system calls: this C library's pidfd header lacks C++ linkage.)
struct HostAndChildren {
  std::optional<platform::Child> host;
  std::vector<int> child_fds;
  ~HostAndChildren() {
    for (int fd : child_fds) {
      syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
      close(fd);
    }
    if (host) platform::terminate(*host);
  }
  // Holds `pid` for the clean-up; false when it is already gone.
  bool hold(pid_t pid) {
    int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0) child_fds.push_back(fd);
    return fd >= 0;
  }
};

// The first line of `file` as a process id, once it is written.
std::optional<pid_t> pid_in(const std::filesystem::path& file) {
  if (!test::wait_until([&] { return test::read_file(file).find('\n') != std::string::npos; }, 5s)) return std::nullopt;
  return static_cast<pid_t>(std::stol(test::read_file(file)));
}

// A wrapper script or an engine with its own watchdog starts the real miner beneath it: whatever ends
// the role ends everything it started, and never the host's own other processes.
TEST_F(Launching, EndingAChildEndsEverythingItStarted) {
  struct Case {
    const char* how;
    const char* wrapper;
    std::function<void()> end;
  } cases[] = {
      {"Stop or quit", "sleep 60 & echo $!; wait", [&] { kill(slot); }},
      {"its leader ending by itself (the watchdog then starts it again)", "sleep 60 & echo $!; sleep 0.3",
       [&] { EXPECT_TRUE(test::wait_until([&] { return !is_running(slot); }, 5s)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    HostAndChildren run;
    ASSERT_TRUE(launch({script(c.wrapper), {}, std::nullopt}));
    auto grandchild = pid_in(log());
    ASSERT_TRUE(grandchild && run.hold(*grandchild));
    c.end();
    EXPECT_TRUE(test::wait_until([&] { return has_ended(*grandchild); }, 5s)) << *grandchild << " outlived its role";
  }
}

TEST(ParentDeath, ChildrenAndWhatTheyStartedEndWhenTheHostIsKilled) {
  test::TempDir dir;
  auto out = dir.path / "host.out";
  HostAndChildren run;
  auto host = platform::spawn_logged_to(
      {SPAWN_AND_WAIT, {(dir.path / "data").string(), "/bin/sh", "-c", "sleep 60 & echo $!; exec sleep 60"}, std::nullopt},
      out);
  ASSERT_TRUE(host) << host.error();
  run.host = std::move(*host);
  auto child = pid_in(out);
  auto grandchild = pid_in(dir.path / "data" / "logs" / "node.log");
  ASSERT_TRUE(child && run.hold(*child)) << "child already gone";
  ASSERT_TRUE(grandchild && run.hold(*grandchild)) << "grandchild already gone";
  platform::terminate(*run.host);  // SIGKILL: no handler of the host runs
  run.host.reset();                // reaped: its id may already belong to another process
  for (pid_t pid : {*child, *grandchild})
    EXPECT_TRUE(test::wait_until([&] { return has_ended(pid); }, 5s)) << pid << " outlived its host";
}

}  // namespace
}  // namespace talvo
