#include "platform/process.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/paths.h"
#include "platform/windows/no_link_file.h"
#include "platform/windows/win_text.h"
#include "platform/windows/windows_rules.h"

namespace talvo::platform {

struct Child::Handles {
  HANDLE process = nullptr;
  HANDLE thread = nullptr;
  DWORD id = 0;
  Handles(HANDLE p, HANDLE t, DWORD i) : process(p), thread(t), id(i) {}
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  ~Handles() {
    CloseHandle(process);
    CloseHandle(thread);
  }
};

Child::Child(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;
unsigned long Child::process_id() const { return handles_->id; }

namespace {

using Clock = std::chrono::steady_clock;

struct OwnedHandle {
  HANDLE h = nullptr;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : h(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }
  void reset() {
    if (h) CloseHandle(h);
    h = nullptr;
  }
};

template <class T>
Result<T> last_error() {
  return Result<T>::failure(system_error_text(static_cast<int>(GetLastError())));
}

template <class T>
Result<T> system_failure(DWORD code) {
  return Result<T>::failure(system_error_text(static_cast<int>(code)));
}

// The job every child joins. Its one handle stays open for the host's whole life; when the host
// ends, however it ends, the system closes it and ends every process in the job.
struct ChildrenJob {
  HANDLE job = nullptr;
  DWORD error = 0;
};

const ChildrenJob& children_job() {
  static const ChildrenJob made = [] {
    ChildrenJob made;
    made.job = CreateJobObjectW(nullptr, nullptr);
    if (!made.job) {
      made.error = GetLastError();
      return made;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(made.job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
      made.error = GetLastError();
      CloseHandle(made.job);
      made.job = nullptr;
    }
    return made;
  }();
  return made;
}

HANDLE inheritable_copy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

// Starts the program with the given standard output and error (inheritable handles). Only these
// handles and a copy of the host's standard input, if it has one, reach the child.
Result<std::unique_ptr<Child::Handles>> launch(const Command& command, HANDLE out, HANDLE err, DWORD priority_class = 0) {
  using R = Result<std::unique_ptr<Child::Handles>>;
  const ChildrenJob& job = children_job();
  if (!job.job) return system_failure<std::unique_ptr<Child::Handles>>(job.error);
  // Only the user's pool engine can be one: the tools are named by the host.
  if (is_batch_file(path_to_utf8(command.program)))
    return R::failure("the miner executable cannot be a .bat or .cmd file: choose the program itself");

  std::string line_text = windows_command_line(path_to_utf8(command.program), command.args);
  // A NUL would silently cut the command line short.
  if (line_text.find('\0') != std::string::npos) return system_failure<std::unique_ptr<Child::Handles>>(ERROR_INVALID_PARAMETER);
  auto line = wide_from_utf8(line_text);
  if (!line) return system_failure<std::unique_ptr<Child::Handles>>(ERROR_NO_UNICODE_TRANSLATION);
  std::wstring program = command.program.wstring();
  std::optional<std::wstring> working_dir;
  if (command.working_dir) working_dir = command.working_dir->wstring();

  OwnedHandle in(inheritable_copy(GetStdHandle(STD_INPUT_HANDLE)));
  HANDLE inherited[3] = {out, err, in.h};
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_memory(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  if (!InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return last_error<std::unique_ptr<Child::Handles>>();
  struct ListGuard {
    LPPROC_THREAD_ATTRIBUTE_LIST list;
    ~ListGuard() { DeleteProcThreadAttributeList(list); }
  } list_guard{list};
  if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                 (in.h ? 3 : 2) * sizeof(HANDLE), nullptr, nullptr))
    return last_error<std::unique_ptr<Child::Handles>>();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in.h;
  startup.StartupInfo.hStdOutput = out;
  startup.StartupInfo.hStdError = err;
  startup.lpAttributeList = list;
  PROCESS_INFORMATION started{};
  // Suspended until it is in the job, so that not even its first instructions run outside it.
  DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT | priority_class;
  if (!CreateProcessW(program.c_str(), line->data(), nullptr, nullptr, TRUE, flags, nullptr,
                      working_dir ? working_dir->c_str() : nullptr, &startup.StartupInfo, &started))
    return last_error<std::unique_ptr<Child::Handles>>();
  auto handles = std::make_unique<Child::Handles>(started.hProcess, started.hThread, started.dwProcessId);
  if (!AssignProcessToJobObject(job.job, started.hProcess)) {
    DWORD code = GetLastError();
    TerminateProcess(started.hProcess, 1);
    return system_failure<std::unique_ptr<Child::Handles>>(code);
  }
  ResumeThread(started.hThread);
  return R(std::move(handles));
}

SECURITY_ATTRIBUTES inheritable() { return SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE}; }

// Ends the process with exit code 1 and waits a moment for it to be gone, so that what it held (its
// ports, its log) is free when the caller goes on.
void end_process(HANDLE process) {
  TerminateProcess(process, 1);  // fails harmlessly (access denied) when it has already ended
  WaitForSingleObject(process, 5000);
}

// An exit code as the user can look it up: the system's failure codes (0xC0000005) in hexadecimal.
std::string exit_code_text(DWORD code) {
  if (code < 0xC0000000u) return "exited with status " + std::to_string(code);
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
  return std::string("exited with status ") + hex;
}

}  // namespace

std::string quoted_command_line(const Command& command) {
  return windows_command_line(path_to_utf8(command.program), command.args);
}

Result<Child> spawn_logged_to(const Command& command, const std::filesystem::path& log) {
  // Shared for reading, writing and deletion: the status commands read the log while the child writes.
  // Appending, so that the log can be cut while the child writes.
  auto opened = create_file_no_link(log, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true, true);
  if (!opened) return Result<Child>::failure(opened.error());
  OwnedHandle out(*opened);
  // A duplicate of the same file object: one shared position, so the two streams interleave in order.
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), out.h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
    return last_error<Child>();
  OwnedHandle err(copy);
  // A miner or a syncing node keeps every core busy: the window's input and painting come first.
  auto handles = launch(command, out.h, err.h, BELOW_NORMAL_PRIORITY_CLASS);
  if (!handles) return Result<Child>::failure(handles.error());
  return Child(std::move(*handles));
}

ChildState poll(const Child& child, std::string& how_it_ended) {
  switch (WaitForSingleObject(child.handles().process, 0)) {
    case WAIT_OBJECT_0: {
      DWORD code = 0;
      if (GetExitCodeProcess(child.handles().process, &code)) how_it_ended = exit_code_text(code);
      return ChildState::ended;
    }
    case WAIT_TIMEOUT:
      return ChildState::running;
    default:
      return ChildState::unknown;
  }
}

void terminate(const Child& child) { end_process(child.handles().process); }

Result<std::string> run_captured(const Command& command, std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  auto security = inheritable();
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &security, 0)) return last_error<std::string>();
  OwnedHandle out_read(read_end), out_write(write_end);
  SetHandleInformation(out_read.h, HANDLE_FLAG_INHERIT, 0);
  OwnedHandle null(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!null.h) return last_error<std::string>();
  auto child = launch(command, out_write.h, null.h);
  if (!child) return Result<std::string>::failure(child.error());
  out_write.reset();
  null.reset();
  HANDLE process = (*child)->process;

  std::string output;
  auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
  // Polls the pipe rather than blocking on it: a read that never returns cannot hold the time limit.
  while (left().count() > 0) {
    DWORD available = 0;
    if (!PeekNamedPipe(out_read.h, nullptr, 0, nullptr, &available, nullptr)) {
      // The writing ends are closed: all output is in. Wait for the program itself to end.
      auto ms = left().count();
      if (ms > 0 && WaitForSingleObject(process, static_cast<DWORD>(ms)) == WAIT_OBJECT_0) return output;
      break;
    }
    if (available == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    char buffer[4096];
    DWORD n = 0;
    if (!ReadFile(out_read.h, buffer, available < sizeof buffer ? available : sizeof buffer, &n, nullptr)) continue;
    output.append(buffer, n);
  }
  end_process(process);
  return Result<std::string>::failure("timed out after " + std::to_string(limit.count()) + " ms");
}

}  // namespace talvo::platform
