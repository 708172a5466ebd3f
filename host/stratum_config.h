#pragma once
// The stratum bridge's configuration, rewritten before every bridge start.
#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"

namespace talvo {

inline constexpr std::string_view kStratumConfig =
    "stratum_port: :5555\n"
    "talvod_address: localhost:22110\n"
    "min_share_diff: 4\n"
    "extranonce_size: 2\n"
    "print_stats: true\n"
    "log_to_file: false\n";

// Writes "config.yaml" into `dir`, replacing what is there. Fails with the system text.
Result<std::filesystem::path> write_stratum_config(const std::filesystem::path& dir);

}  // namespace talvo
