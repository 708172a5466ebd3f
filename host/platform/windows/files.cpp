#include "platform/files.h"

#include <windows.h>

#include <cstdint>

#include "platform/paths.h"
#include "platform/windows/no_link_file.h"

namespace talvo::platform {

HANDLE create_file_no_link(const std::filesystem::path& file, DWORD share, bool inheritable) {
  SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, inheritable ? TRUE : FALSE};
  // OPEN_ALWAYS, not CREATE_ALWAYS: with the reparse point flag it opens a link itself, unchanged,
  // so that it can be refused before anything is emptied.
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, share, &security, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (out == INVALID_HANDLE_VALUE) return out;
  BY_HANDLE_FILE_INFORMATION info{};
  DWORD refused = 0;
  if (GetFileType(out) != FILE_TYPE_DISK || !GetFileInformationByHandle(out, &info))
    refused = ERROR_INVALID_PARAMETER;
  else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
    refused = ERROR_CANT_RESOLVE_FILENAME;
  else if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
    refused = ERROR_INVALID_PARAMETER;
  else if (!SetEndOfFile(out))  // freshly opened: the position is 0
    refused = GetLastError();
  if (refused) {
    CloseHandle(out);
    SetLastError(refused);
    return INVALID_HANDLE_VALUE;
  }
  return out;
}

Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes) {
  using R = Result<std::filesystem::path>;
  HANDLE out = create_file_no_link(file, FILE_SHARE_READ, false);
  if (out == INVALID_HANDLE_VALUE) return R::failure(system_error_text(static_cast<int>(GetLastError())));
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
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
    return R::failure(system_error_text(ERROR_INVALID_PARAMETER));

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
