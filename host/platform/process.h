#pragma once
// Launching, watching and ending child programs.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

namespace talvo::platform {

struct Command {
  std::filesystem::path program;  // used as given, never searched for
  std::vector<std::string> args;
  std::optional<std::filesystem::path> working_dir;  // none: the host's
};

// A launched child process, owning the system's handles to it (a process id on POSIX systems, the
// process and thread handles on Windows). Dropping it closes those handles; it neither ends the
// process nor waits for it.
class Child {
 public:
  struct Handles;  // each back end's own
  explicit Child(std::unique_ptr<Handles> handles);
  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  ~Child();

  // The system's process id, for logs and tests.
  unsigned long process_id() const;
  Handles& handles() const { return *handles_; }

 private:
  std::unique_ptr<Handles> handles_;
};

// The command as one line the way this system reads commands, every argument apart: single-quoted
// words of a POSIX shell; on Windows the command line exactly as launched.
std::string quoted_command_line(const Command& command);

// No child, nor anything it starts, outlives the host: on Linux every child leads a session and process
// group of its own, and ending it (terminate, or poll finding it ended) ends the whole group; a small
// process forked from the host ends the groups still running when the host goes, however it goes, and
// each leader also gets the kernel's parent-death signal (sent when the launching THREAD ends, so launch
// from a thread that lives as long as the host). On Windows every child joins a job object that ends
// its processes when the host's handle to it closes.

// Launches `command` with standard output and standard error joined into `log` (created or
// emptied first, readable by others while the child writes); standard input is not redirected.
// No other descriptor or handle of the host reaches the child, which runs at a priority below the
// host's (nice 10 more; below normal on Windows), so that the window stays responsive while a miner
// or node keeps the cores busy. Failures (the log cannot be opened, the program cannot be started)
// give the system text.
Result<Child> spawn_logged_to(const Command& command, const std::filesystem::path& log);

enum class ChildState { running, ended, unknown };

// Asks without waiting whether the child has ended; an ended child is reaped, and what it left running
// of its group is ended. For an ended child `how_it_ended` gets how, for the user: "exited with status 3",
// "killed by signal 9 (SIGKILL)"; empty when the system no longer knows.
ChildState poll(const Child& child, std::string& how_it_ended);

// Ends the child and everything it started at once (exit code 1 where the system has one) and reaps it.
void terminate(const Child& child);

// Runs `command` to its end and gives its standard output (standard error is dropped).
// A run that outlasts `limit` is ended and fails, as does a program that cannot be started.
Result<std::string> run_captured(const Command& command, std::chrono::milliseconds limit);

}  // namespace talvo::platform
