/*
 * Turns the last bytes of a child's log into text, strictly for the status readers and leniently
 * for the user. Both ways start in read_tail_bytes, so an unreadable log is empty text rather than
 * an error. read_log_tail then drops a tail with invalid UTF-8, while log_for_viewing repairs it.
 */
#include "log_tail.h"

#include <algorithm>
#include <array>

#include "platform/files.h"
#include "text.h"

namespace talvo {

namespace {

// A log that cannot be read (missing, a link, not a regular file) reads as empty.
platform::FileTail read_tail_bytes(const std::filesystem::path& file, std::size_t budget) {
  auto tail = platform::read_file_tail(file, budget);
  return tail ? std::move(*tail) : platform::FileTail{};
}

}  // namespace

std::string read_tail(const std::filesystem::path& file, std::size_t budget) {
  std::string bytes = read_tail_bytes(file, budget).bytes;
  if (!is_valid_utf8(bytes)) return {};
  return bytes;
}

// A path that cannot be formed gives empty text here, while log_for_viewing reports it as a
// failure.
std::string read_log_tail(const AppContext& app, const std::string& role, std::size_t budget) {
  auto path = log_path(app, role);
  if (!path) return {};
  return read_tail(*path, budget);
}

namespace {
constexpr std::size_t kLineBytes = 200;
}  // namespace

std::vector<std::string> newest_lines(std::string_view tail, size_t count) {
  std::vector<std::string> newest;
  auto lines = split_lines(tail);
  // Walks back from the end and inserts at the front, which restores the log's order: "a", "b",
  // "", "c" with a count of 2 gives "b", "c".
  for (auto line = lines.rbegin(); line != lines.rend() && newest.size() < count; ++line) {
    auto text = trim(*line);
    if (!text.empty()) newest.emplace(newest.begin(), text.substr(0, kLineBytes));
  }
  return newest;
}

Result<std::string> log_for_viewing(const AppContext& app, const std::string& role) {
  static constexpr std::array<std::string_view, 4> roles{"node", "miner", "stratum", "pool"};
  // The name is checked against the list before log_path sees it, so no other text from the caller
  // takes part in forming a path.
  if (std::find(roles.begin(), roles.end(), role) == roles.end())
    return Result<std::string>::failure("no log named \"" + role + "\" (node, miner, stratum or pool)");
  auto path = log_path(app, role);
  if (!path) return Result<std::string>::failure(path.error());
  platform::FileTail tail = read_tail_bytes(*path, kLogViewBudget);
  std::string_view text = tail.bytes;
  // A tail that starts mid-line would show a meaningless fragment (and maybe half a character).
  if (tail.cut) {
    // "ef\nready" becomes "ready". A cut tail without any line end is one long line and is kept
    // whole, since dropping it would show nothing.
    auto first_line_end = text.find('\n');
    if (first_line_end != std::string_view::npos) text.remove_prefix(first_line_end + 1);
  }
  return repair_utf8(text);
}

}  // namespace talvo
