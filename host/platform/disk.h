#pragma once
// Free space of the drive or file system that holds a directory.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace talvo::platform {

// Free bytes where `dir` lives; none when the system cannot tell.
std::optional<std::uint64_t> free_bytes_at(const std::filesystem::path& dir);

}  // namespace talvo::platform
