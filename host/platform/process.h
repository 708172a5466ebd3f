#pragma once
// Launching, watching and ending child programs.
#include <chrono>
#include <filesystem>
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

// A launched child process. Dropping the value neither ends the process nor waits for it.
class Child {
 public:
  explicit Child(long id) : id_(id) {}
  long id() const { return id_; }

 private:
  long id_;
};

// Every child gets the kernel's parent-death signal, so none outlives the host. The kernel
// sends it when the launching THREAD ends, so launch from a thread that lives as long as the host.

// Launches `command` with standard output and standard error joined into `log` (created or
// emptied first); standard input is the host's. No other descriptor of the host reaches the child.
// Failures (the log cannot be opened, the program cannot be started) give the system text.
Result<Child> spawn_logged_to(const Command& command, const std::filesystem::path& log);

enum class ChildState { running, ended, unknown };

// Asks without waiting whether the child has ended; an ended child is reaped.
ChildState poll(const Child& child);

// Ends the child at once and reaps it.
void terminate(const Child& child);

// Runs `command` to its end and gives its standard output (standard error is dropped).
// A run that outlasts `limit` is ended and fails, as does a program that cannot be started.
Result<std::string> run_captured(const Command& command, std::chrono::milliseconds limit);

}  // namespace talvo::platform
