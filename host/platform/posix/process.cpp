#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "platform/posix/own_file.h"

extern char** environ;

namespace talvo::platform {

struct Child::Handles {
  pid_t pid;
};

Child::Child(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;
unsigned long Child::process_id() const { return static_cast<unsigned long>(handles_->pid); }

namespace {

using Clock = std::chrono::steady_clock;

struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

template <class T>
Result<T> system_failure(int code) {
  return Result<T>::failure(system_error_text(code));
}

// Everything the child needs, prepared before fork: after fork the child of a multi-threaded
// host may only make async-signal-safe calls.
struct Prepared {
  std::string program;
  std::vector<std::string> args;
  std::vector<char*> argv;
  std::optional<std::string> working_dir;

  explicit Prepared(const Command& command)
      : program(command.program.string()), args(command.args) {
    argv.push_back(program.data());
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (command.working_dir) working_dir = command.working_dir->string();
  }
};

struct Streams {
  int in;  // -1: the host's
  int out;
  int err;
};

// How much less of the processor a role's program gets than the window: a miner or a syncing node
// keeps every core busy, and the window's input and painting must still come first.
constexpr int kRoleNiceIncrement = 10;

enum class Priority { host, below_host };

[[noreturn]] void report_and_exit(int report_fd) {
  int code = errno;
  while (write(report_fd, &code, sizeof code) < 0 && errno == EINTR) {
  }
  _exit(127);
}

[[noreturn]] void become_program(const Prepared& p, Streams streams, Priority priority, pid_t host, int report_fd) {
  // The kernel kills the child when the host goes; if the host went before this line, leave now.
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) report_and_exit(report_fd);
  if (getppid() != host) _exit(127);
  // A session of its own: whatever it starts (a wrapper's miner, an engine's watchdog) stays in its
  // process group, which the host ends as a whole.
  if (setsid() < 0) report_and_exit(report_fd);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &default_action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (streams.in >= 0 && dup2(streams.in, STDIN_FILENO) < 0) report_and_exit(report_fd);
  if (dup2(streams.out, STDOUT_FILENO) < 0 || dup2(streams.err, STDERR_FILENO) < 0)
    report_and_exit(report_fd);
  // Descriptors that other parts of the host opened without close-on-exec stay behind too.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) report_and_exit(report_fd);
  if (p.working_dir && chdir(p.working_dir->c_str()) != 0) report_and_exit(report_fd);
  // Best effort: a program at the host's priority still runs.
  if (priority == Priority::below_host) (void)!nice(kRoleNiceIncrement);
  execve(p.program.c_str(), p.argv.data(), environ);
  report_and_exit(report_fd);
}

// The kernel's parent-death signal reaches only a group's leader, so a host that dies (even by SIGKILL)
// would leave the rest of its children's groups running. A small process forked from the host holds the
// list of groups the host started: the host tells it of each group as it starts and ends, and when its
// end of the socket closes (the host is gone, however it went) it kills every group still listed.
constexpr std::size_t kMaxWatchedGroups = 256;  // far more than the roles and probes running at once

[[noreturn]] void reap_groups_when_host_goes(int from_host) {
  // Only async-signal-safe calls: the host that forked this may hold other threads' locks.
  setsid();  // out of the host's group: a Ctrl-C in the host's terminal must not end it first
  if (dup2(from_host, STDIN_FILENO) < 0) _exit(1);
  close_range(STDOUT_FILENO, ~0U, 0);
  pid_t groups[kMaxWatchedGroups];
  std::size_t count = 0;
  std::int32_t message = 0;
  for (;;) {
    ssize_t n = read(STDIN_FILENO, &message, sizeof message);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof message)) break;  // the host is gone
    if (message > 0 && count < kMaxWatchedGroups) groups[count++] = message;
    for (std::size_t i = 0; message < 0 && i < count; ++i)
      if (groups[i] == -message) {
        groups[i] = groups[--count];
        break;
      }
  }
  for (std::size_t i = 0; i < count; ++i) kill(-groups[i], SIGKILL);
  _exit(0);
}

class GroupReaper {
 public:
  static GroupReaper& instance() {
    static GroupReaper reaper;
    return reaper;
  }
  void watch(pid_t group) { tell(group); }
  void forget(pid_t group) { tell(-group); }

 private:
  GroupReaper() {
    int ends[2];
    // Packets: each message arrives whole or not at all.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);  // it keeps every signal blocked: only SIGKILL ends it
    pid_t pid = fork();
    if (pid == 0) reap_groups_when_host_goes(ends[1]);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    close(ends[1]);
    if (pid < 0) {
      close(ends[0]);
      return;
    }
    socket_ = ends[0];
  }
  void tell(pid_t group) {
    if (socket_ < 0) return;  // no reaper: the leaders still get the parent-death signal
    std::int32_t message = group;
    std::lock_guard guard(lock_);
    while (send(socket_, &message, sizeof message, MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
  }
  std::mutex lock_;
  int socket_ = -1;
};

// Ends the group of a leader that has ended but is not yet reaped (so its id cannot have been reused),
// then reaps the leader.
void end_group_and_reap(pid_t leader) {
  ::kill(-leader, SIGKILL);
  while (waitpid(leader, nullptr, 0) < 0 && errno == EINTR) {
  }
  GroupReaper::instance().forget(leader);
}

// How a child ended, from its wait record.
std::string end_text(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return "exited with status " + std::to_string(info.si_status);
  const char* abbreviation = sigabbrev_np(info.si_status);
  std::string name = abbreviation ? std::string(" (SIG") + abbreviation + ")" : "";
  return "killed by signal " + std::to_string(info.si_status) + name;
}

// True when the leader has ended; then the rest of its group is ended too, the leader reaped and
// `how_it_ended` says how (empty when it was reaped elsewhere).
bool leader_ended(pid_t leader, bool& unknown, std::string& how_it_ended) {
  siginfo_t info{};
  unknown = false;
  if (waitid(P_PID, static_cast<id_t>(leader), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno == ECHILD) {  // nothing left to wait for
      GroupReaper::instance().forget(leader);
      return true;
    }
    unknown = true;
    return false;
  }
  if (info.si_pid == 0) return false;
  how_it_ended = end_text(info);
  end_group_and_reap(leader);
  return true;
}

// Starts the program and waits until it runs or its start failed.
Result<pid_t> launch(const Command& command, Streams streams, Priority priority = Priority::host) {
  Prepared prepared(command);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return system_failure<pid_t>(errno);
  Fd report_read(report[0]), report_write(report[1]);

  GroupReaper& reaper = GroupReaper::instance();
  // No signal handler of the host may run in the child before exec.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pid_t host = getpid();
  pid_t pid = fork();
  if (pid == 0) become_program(prepared, streams, priority, host, report_write.fd);
  int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (pid < 0) return system_failure<pid_t>(fork_error);
  reaper.watch(pid);  // its group has the leader's id

  // The report pipe closes on exec: end of file means the program runs.
  report_write.reset();
  int code = 0;
  ssize_t n;
  while ((n = read(report_read.fd, &code, sizeof code)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof code)) {
    end_group_and_reap(pid);
    return system_failure<pid_t>(code);
  }
  return pid;
}

bool reaped_before(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    bool unknown = false;
    std::string how_it_ended;
    if (leader_ended(pid, unknown, how_it_ended)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::string quoted_command_line(const Command& command) {
  std::string line;
  auto append_word = [&line](std::string_view word) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (char c : word) line += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    line += '\'';
  };
  append_word(command.program.string());
  for (const auto& arg : command.args) append_word(arg);
  return line;
}

Result<Child> spawn_logged_to(const Command& command, const std::filesystem::path& log) {
  // Logs may show addresses and local paths: the owner's alone (a log left by an earlier version with
  // wider rights is narrowed). Appending, so that the log can be cut while the child writes.
  auto opened = open_own_file(log, 0600, true);
  if (!opened) return Result<Child>::failure(opened.error());
  Fd out(*opened);
  // One open file for both streams: the writes interleave in order.
  auto pid = launch(command, {-1, out.fd, out.fd}, Priority::below_host);
  if (!pid) return Result<Child>::failure(pid.error());
  return Child(std::make_unique<Child::Handles>(*pid));
}

ChildState poll(const Child& child, std::string& how_it_ended) {
  bool unknown = false;
  // A leader that ended by itself may have left its group running (a wrapper's miner): it goes too.
  if (leader_ended(child.handles().pid, unknown, how_it_ended)) return ChildState::ended;
  return unknown ? ChildState::unknown : ChildState::running;
}

void terminate(const Child& child) { end_group_and_reap(child.handles().pid); }

Result<std::string> run_captured(const Command& command, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return system_failure<std::string>(errno);
  Fd out_read(out[0]), out_write(out[1]);
  Fd null(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (null.fd < 0) return system_failure<std::string>(errno);
  auto pid = launch(command, {null.fd, out_write.fd, null.fd});
  if (!pid) return Result<std::string>::failure(pid.error());
  out_write.reset();

  std::string output;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd watch{out_read.fd, POLLIN, 0};
    int ready = left.count() > 0 ? ::poll(&watch, 1, static_cast<int>(left.count()) + 1) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;  // time is up
    char buffer[4096];
    ssize_t n = read(out_read.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (reaped_before(*pid, deadline)) return output;
      break;
    }
    output.append(buffer, static_cast<size_t>(n));
  }
  end_group_and_reap(*pid);
  return Result<std::string>::failure("timed out after " + std::to_string(limit.count()) + " ms");
}

}  // namespace talvo::platform
