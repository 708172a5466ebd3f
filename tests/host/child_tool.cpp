// A small Windows console program the Windows tests launch in place of the real tools.
//   child_tool argv ARGS...   prints each argument as it arrived, one "[arg]" per line
//   child_tool cwd            prints its working directory
//   child_tool streams        writes to standard output and standard error in turn
//   child_tool say TEXT       prints TEXT, then runs for 30 s
//   child_tool ticks          prints "tick" every 50 ms for 30 s
//   child_tool sleep MS       runs for MS milliseconds
//   child_tool exit CODE      ends with CODE
// Copied as talvoctl.exe it answers the peer query as CHILD_TOOL_PEERS says: "list" (three peers),
// "slow" (its process id into CHILD_TOOL_PID_FILE, one peer, then 30 s) or "early" (one peer, its
// output closed, then 200 ms).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void write_to(DWORD stream, std::string_view text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::string utf8(const wchar_t* text) {
  int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(length > 0 ? length - 1 : 0, '\0');
  if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

int talvoctl(int argc, wchar_t** argv) {
  if (argc != 4 || utf8(argv[1]) != "-s" || utf8(argv[2]) != "127.0.0.1:22110" ||
      utf8(argv[3]) != "GetConnectedPeerInfo")
    return 1;
  std::string mode = env("CHILD_TOOL_PEERS");
  if (mode == "list") {
    write_to(STD_OUTPUT_HANDLE, "[{\"address\":\"a\"},{\"address\":\"b\"},\n{\"address\":\"c\"}]\n");
    write_to(STD_ERROR_HANDLE, "\"address\" on stderr\n");
  } else if (mode == "slow") {
    std::string pid = std::to_string(GetCurrentProcessId());
    HANDLE file = CreateFileA(env("CHILD_TOOL_PID_FILE").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
    CloseHandle(file);
    write_to(STD_OUTPUT_HANDLE, "\"address\"\n");
    Sleep(30000);
  } else if (mode == "early") {
    write_to(STD_OUTPUT_HANDLE, "\"address\"\n");
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    Sleep(200);
  }
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return 2;
  std::wstring self(argv[0]);
  if (self.ends_with(L"talvoctl.exe") || self.ends_with(L"talvoctl")) return talvoctl(argc, argv);
  if (argc < 2) return 2;
  std::string mode = utf8(argv[1]);
  if (mode == "argv") {
    for (int i = 2; i < argc; ++i) write_to(STD_OUTPUT_HANDLE, "[" + utf8(argv[i]) + "]\n");
  } else if (mode == "cwd") {
    wchar_t dir[MAX_PATH];
    DWORD length = GetCurrentDirectoryW(MAX_PATH, dir);
    write_to(STD_OUTPUT_HANDLE, utf8(std::wstring(dir, length).c_str()) + "\n");
  } else if (mode == "streams") {
    write_to(STD_OUTPUT_HANDLE, "out1\n");
    write_to(STD_ERROR_HANDLE, "err1\n");
    write_to(STD_OUTPUT_HANDLE, "out2\n");
    write_to(STD_ERROR_HANDLE, "err2\n");
  } else if (mode == "say" && argc == 3) {
    write_to(STD_OUTPUT_HANDLE, utf8(argv[2]) + "\n");
    Sleep(30000);
  } else if (mode == "ticks") {
    for (int i = 0; i < 600; ++i) {
      write_to(STD_OUTPUT_HANDLE, "tick\n");
      Sleep(50);
    }
  } else if (mode == "sleep" && argc == 3) {
    Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  } else if (mode == "exit" && argc == 3) {
    return static_cast<int>(std::wcstol(argv[2], nullptr, 10));
  } else {
    return 2;
  }
  return 0;
}
