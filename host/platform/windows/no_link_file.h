#pragma once
// Opening a file for writing without following a link.
#include <windows.h>

#include <filesystem>

namespace talvo::platform {

// Opens `file` for writing, created when missing and emptied when present, never through a link:
// a reparse point (symbolic link, junction) or anything but a file on disk is refused, so a link
// planted in its place cannot make the host empty or overwrite the file it points to. The handle
// is inheritable when `inheritable` is set. INVALID_HANDLE_VALUE with the last error set on failure.
HANDLE create_file_no_link(const std::filesystem::path& file, DWORD share, bool inheritable);

}  // namespace talvo::platform
