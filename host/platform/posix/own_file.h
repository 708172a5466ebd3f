#pragma once
// Opening a file the host rewrites (a child's log, the bridge's configuration) so that nothing planted in
// its place can be turned against the host.
#include <sys/types.h>

#include <filesystem>

#include "result.h"

namespace talvo::platform {

// Opens `file` for writing, created with `mode` when missing, and empties it. Nothing is changed before
// the open file is known to be a regular file with no other name: a symbolic link, a named pipe, a device
// or a hard link in its place is refused (the open never blocks on a pipe), so it cannot hang the host or
// have another file emptied or its rights changed. Rights wider than `mode` are narrowed through the
// descriptor. `append`: every write goes to the end, wherever the file was cut meanwhile. Gives the
// descriptor (close-on-exec, blocking), or the failure text (not_own_file_text for a planted file).
Result<int> open_own_file(const std::filesystem::path& file, mode_t mode, bool append);

}  // namespace talvo::platform
