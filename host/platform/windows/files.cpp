/*
 * Creates, writes, tails and edits files in place, refusing links, directories, devices and files
 * with a second name. Each path is opened as itself, and the checks then run on the open handle,
 * before the file's data is read or changed. write_file builds on create_file_no_link, which hands
 * an emptied file to its caller, while read_file_tail opens and checks for itself. OwnOpenFile
 * keeps one checked handle for reads, writes and resizing at explicit offsets, and closes it when
 * destroyed.
 */
#include "platform/files.h"

#include <windows.h>

#include <cstdint>

#include "platform/paths.h"
#include "platform/windows/no_link_file.h"

namespace talvo::platform {

namespace {
// A file on disk with no other name, opened as itself (not a link's target).
bool is_own_disk_file(HANDLE file) {
  // The attributes come from the handle, not the path, so the answer holds for the very file
  // opened even if the path is renamed or replaced meanwhile.
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) &&
         info.nNumberOfLinks == 1;
}

HANDLE handle_of(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Splits a 64-bit offset into the two halves Windows takes: 5 GiB (0x140000000) gives Offset
// 0x40000000 and OffsetHigh 1.
OVERLAPPED at_offset(std::uintmax_t at) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  return where;
}
}  // namespace

// On success the caller owns the handle and must close it; every failure after the open closes it
// here. The file is emptied only once the check has passed.
Result<HANDLE> create_file_no_link(const std::filesystem::path& file, DWORD share, bool inheritable, bool append) {
  using R = Result<HANDLE>;
  auto system_failure = [](DWORD code) { return R::failure(system_error_text(static_cast<int>(code))); };
  // OPEN_ALWAYS, not CREATE_ALWAYS: with the reparse point flag it opens a link itself, unchanged,
  // so that it can be refused before anything is emptied.
  HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (out == INVALID_HANDLE_VALUE) return system_failure(GetLastError());
  if (!is_own_disk_file(out)) {
    CloseHandle(out);
    return R::failure(not_own_file_text(file));
  }
  if (!SetEndOfFile(out)) {  // freshly opened: the position is 0
    // Read before CloseHandle, which may replace the thread's last error.
    DWORD code = GetLastError();
    CloseHandle(out);
    return system_failure(code);
  }
  // The first handle is still open for writing during the second open, so `share` must include
  // FILE_SHARE_WRITE when `append` is set.
  if (append) {
    // The same open file again, with the right to append only: no way to write anywhere but the end.
    HANDLE appending = ReOpenFile(out, FILE_APPEND_DATA | SYNCHRONIZE, share, 0);
    DWORD code = GetLastError();
    CloseHandle(out);
    if (appending == INVALID_HANDLE_VALUE) return system_failure(code);
    out = appending;
  }
  // Done last because the flag belongs to a handle, not to the file: one set before the reopening
  // would not carry over.
  if (inheritable && !SetHandleInformation(out, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    DWORD code = GetLastError();
    CloseHandle(out);
    return system_failure(code);
  }
  return out;
}

// Others may read the file while it is written, but not open it for writing. The previous contents
// are gone once the open succeeds, even if a later write fails.
Result<std::filesystem::path> write_file(const std::filesystem::path& file, std::string_view bytes) {
  using R = Result<std::filesystem::path>;
  auto opened = create_file_no_link(file, FILE_SHARE_READ, false, false);
  if (!opened) return R::failure(opened.error());
  HANDLE out = *opened;
  // WriteFile counts in 32 bits, so the data goes out in pieces of at most 1 MiB: 2.5 MiB takes 1,
  // 1 and 0.5 when each is written whole.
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
  // Closes on every return. The failure text is built before this destructor runs, so closing
  // cannot disturb the error code.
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
  // With 10000 bytes and a budget of 4096, reading starts at 5904 and `cut` is true; with exactly
  // 4096 it starts at 0 and `cut` is false.
  at.QuadPart = static_cast<LONGLONG>(size > budget ? size - budget : 0);
  tail.cut = at.QuadPart > 0;
  if (!SetFilePointerEx(in, at, nullptr, FILE_BEGIN)) return failure();
  tail.bytes.resize(budget);
  std::size_t got = 0;
  // Bounded by the budget, not the size read earlier: a 100-byte file that has grown to 150 can
  // give all 150. A read of 0 bytes is the end of the file.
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

std::optional<OwnOpenFile> OwnOpenFile::open(const std::filesystem::path& file) {
  // The child keeps writing its log meanwhile: every kind of sharing.
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  if (!is_own_disk_file(handle)) {
    CloseHandle(handle);
    return std::nullopt;
  }
  return OwnOpenFile(reinterpret_cast<std::intptr_t>(handle));
}

// -1 is INVALID_HANDLE_VALUE as an integer; the moved-from object keeps it, so only one destructor
// closes the handle.
OwnOpenFile::OwnOpenFile(OwnOpenFile&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

OwnOpenFile::~OwnOpenFile() {
  if (handle_ != -1) CloseHandle(handle_of(handle_));
}

// A failed query gives 0, the same as an empty file.
std::uintmax_t OwnOpenFile::size() const {
  LARGE_INTEGER size{};
  return GetFileSizeEx(handle_of(handle_), &size) ? static_cast<std::uintmax_t>(size.QuadPart) : 0;
}

// Reads the bytes from `from` up to but not including `to`, which must not be below `from`. The
// result is shorter when the file ends early or a read fails.
std::string OwnOpenFile::read(std::uintmax_t from, std::uintmax_t to) const {
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    DWORD chunk = bytes.size() - got > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size() - got);
    DWORD read = 0;
    OVERLAPPED where = at_offset(from + got);
    if (!ReadFile(handle_of(handle_), bytes.data() + got, chunk, &read, &where) || read == 0) break;
    got += read;
  }
  bytes.resize(got);
  return bytes;
}

// After false, earlier pieces may already be in the file.
bool OwnOpenFile::write(std::uintmax_t at, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD chunk = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    OVERLAPPED where = at_offset(at);
    if (!WriteFile(handle_of(handle_), bytes.data(), chunk, &written, &where) || written == 0) return false;
    bytes.remove_prefix(written);
    at += written;
  }
  return true;
}

// Sets the end directly, without moving the file pointer: a smaller size cuts the tail off, a
// larger one extends the file.
bool OwnOpenFile::resize(std::uintmax_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(handle_of(handle_), FileEndOfFileInfo, &end, sizeof end);
}

}  // namespace talvo::platform
