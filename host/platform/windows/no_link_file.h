#pragma once
// Opening a file for writing without following a link.
#include <windows.h>

#include <filesystem>

#include "result.h"

namespace talvo::platform {

// Opens `file` for writing, created when missing, and empties it. Nothing is changed before the open
// file is known to be a file on disk with no other name: a reparse point (symbolic link, junction), a
// device or pipe, or a hard link in its place is refused (not_own_file_text), so a link planted there
// cannot make the host empty or overwrite the file it leads to. `append`: the handle only appends, so
// every write goes to the end wherever the file was cut meanwhile. The handle is inheritable when
// `inheritable` is set. Gives the handle, or the failure text.
Result<HANDLE> create_file_no_link(const std::filesystem::path& file, DWORD share, bool inheritable, bool append);

}  // namespace talvo::platform
