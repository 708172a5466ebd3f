#include "platform/files.h"

#include <windows.h>

#include <cstdint>

#include "platform/paths.h"
#include "platform/windows/no_link_file.h"

namespace talvo::platform {

Result<HANDLE> create_file_no_link(const std::filesystem::path& file, DWORD share, bool inheritable, bool append) {
  using R = Result<HANDLE>;
  auto system_failure = [](DWORD code) { return R::failure(system_error_text(static_cast<int>(code))); };
  // OPEN_ALWAYS, not CREATE_ALWAYS: with the reparse point flag it opens a link itself, unchanged,
  // so that it can be refused before anything is emptied.
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (out == INVALID_HANDLE_VALUE) return system_failure(GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(out) != FILE_TYPE_DISK || !GetFileInformationByHandle(out, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) ||
      info.nNumberOfLinks != 1) {
    CloseHandle(out);
    return R::failure(not_own_file_text(file));
  }
  if (!SetEndOfFile(out)) {  // freshly opened: the position is 0
    DWORD code = GetLastError();
    CloseHandle(out);
    return system_failure(code);
  }
  if (append) {
    // The same open file again, with the right to append only: no way to write anywhere but the end.
    HANDLE appending = ReOpenFile(out, FILE_APPEND_DATA | SYNCHRONIZE, share, 0);
    DWORD code = GetLastError();
    CloseHandle(out);
    if (appending == INVALID_HANDLE_VALUE) return system_failure(code);
    out = appending;
  }
  if (inheritable && !SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    DWORD code = GetLastError();
    CloseHandle(out);
    return system_failure(code);
  }
  return out;
}

Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes) {
  using R = Result<std::filesystem::path>;
  auto opened = create_file_no_link(file, FILE_SHARE_READ, false, false);
  if (!opened) return R::failure(opened.error());
  HANDLE out = *opened;
  while (!bytes.empty()) {
    DWORD written = 0;
    DWORD chunk = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(out, bytes.data(), chunk, &written, nullptr)) {
      DWORD code = GetLastError();
      CloseHandle(out);
      return R::failure(system_error_text(static_cast<int>(code)));
    }
    bytes.remove_prefix(written);
  }
  CloseHandle(out);
  return file;
}

Result<FileTail> read_file_tail(const std::filesystem::path& file, std::size_t budget) {
  using R = Result<FileTail>;
  auto failure = [] { return R::failure(system_error_text(static_cast<int>(GetLastError()))); };
  // The link itself, not its target, is opened; the child keeps writing meanwhile.
  HANDLE in = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (in == INVALID_HANDLE_VALUE) return failure();
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{in};
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(in) != FILE_TYPE_DISK || !GetFileInformationByHandle(in, &info))
    return R::failure(system_error_text(ERROR_INVALID_PARAMETER));
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE) ||
      info.nNumberOfLinks != 1)
    return R::failure(not_own_file_text(file));

  auto size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  FileTail tail;
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size > budget ? size - budget : 0);
  tail.cut = at.QuadPart > 0;
  if (!SetFilePointerEx(in, at, nullptr, FILE_BEGIN)) return failure();
  tail.bytes.resize(budget);
  std::size_t got = 0;
  while (got < budget) {
    DWORD chunk = budget - got > 1u << 20 ? 1u << 20 : static_cast<DWORD>(budget - got);
    DWORD read = 0;
    if (!ReadFile(in, tail.bytes.data() + got, chunk, &read, nullptr)) return failure();
    if (read == 0) break;
    got += read;
  }
  tail.bytes.resize(got);
  return tail;
}

}  // namespace talvo::platform
