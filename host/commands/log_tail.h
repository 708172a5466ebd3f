#pragma once
// Reading the end of a child's log while the child writes it.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"

namespace talvo {

// How much of each log's end the status readers look at.
inline constexpr std::size_t kNodeTailBudget = 9000;
inline constexpr std::size_t kStratumTailBudget = 8000;
inline constexpr std::size_t kPoolTailBudget = 3000;
inline constexpr std::size_t kSoloMinerTailBudget = 3000;
// How many of a log's newest lines a status answer carries, for the card to show while the child runs.
inline constexpr std::size_t kNewestLines = 4;

// The last `budget` bytes of the file (all of a shorter file) as text. Empty when the file cannot
// be read or the bytes are not valid UTF-8 as a whole (no lossy decoding: a tail that starts
// inside a character reads as empty until the next call).
std::string read_tail(const std::filesystem::path& file, std::size_t budget);

// read_tail of a role's log; empty when its path cannot be formed.
std::string read_log_tail(const AppContext& app, const std::string& role, std::size_t budget);

// The newest `count` non-empty lines of a log's tail, oldest first, each cut to 200 bytes.
std::vector<std::string> newest_lines(std::string_view tail, std::size_t count);

// How much of a role's log the page may show the user.
inline constexpr std::size_t kLogViewBudget = 64 * 1024;

// The end of a role's log for the user to read (the log_tail command): at most kLogViewBudget bytes,
// starting at a line start when the file is longer, invalid UTF-8 replaced rather than refused. Only
// the four role logs can be read ("node", "miner", "stratum", "pool"); any other name is refused.
// A log that does not exist yet reads as empty.
Result<std::string> log_for_viewing(const AppContext& app, const std::string& role);

}  // namespace talvo
