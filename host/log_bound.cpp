#include "log_bound.h"

#include <fstream>
#include <string>

namespace talvo {

namespace fs = std::filesystem;

namespace {

std::string read_range(std::fstream& file, std::uintmax_t from, std::uintmax_t to) {
  std::string bytes(static_cast<std::size_t>(to - from), '\0');
  file.seekg(static_cast<std::streamoff>(from));
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

// The newest bytes of [from, to) that make at most `keep` bytes, from a line start: one byte more is
// read to see whether the first kept byte starts a line; if not, the fragment up to the first line end
// is dropped (unless that is all there is).
std::string newest_part(std::fstream& file, std::uintmax_t from, std::uintmax_t to, std::uintmax_t keep) {
  const std::uintmax_t start = to - from > keep ? to - keep - 1 : from;
  std::string part = read_range(file, start, to);
  if (start == from) return part;
  const auto first_end = part.find('\n');
  part.erase(0, first_end != std::string::npos && first_end + 1 < part.size() ? first_end + 1 : 1);
  return part;
}

// Drops whole lines from the front of `text` until at most `keep` bytes remain (a single line longer
// than that keeps its end).
void drop_oldest_lines(std::string& text, std::uintmax_t keep) {
  const std::size_t from = text.size() - static_cast<std::size_t>(keep) - 1;
  const auto line_end = text.find('\n', from);
  text.erase(0, line_end != std::string::npos && line_end + 1 < text.size() ? line_end + 1 : from + 1);
}

}  // namespace

bool bound_log(const fs::path& log, const LogBound& bound) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(log, error))) return false;
  std::uintmax_t size = fs::file_size(log, error);
  if (error || size <= bound.limit) return false;
  std::fstream file(log, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return false;
  std::string kept = newest_part(file, 0, size, bound.keep);
  // What the writer appends meanwhile follows the kept part; a writer faster than the copy makes the
  // newest part start over from its new end. A few rounds at most: it keeps writing.
  for (int round = 0; round < 4; ++round) {
    const std::uintmax_t now = fs::file_size(log, error);
    if (error || now <= size) break;
    if (now - size >= bound.keep) {
      kept = newest_part(file, size, now, bound.keep);
    } else {
      kept += read_range(file, size, now);
      if (kept.size() > bound.keep) drop_oldest_lines(kept, bound.keep);
    }
    size = now;
  }
  file.seekp(0);
  file.write(kept.data(), static_cast<std::streamsize>(kept.size()));
  file.close();
  fs::resize_file(log, kept.size(), error);
  return !error;
}

LogKeeper::LogKeeper(std::function<std::vector<fs::path>()> logs, LogBound bound, std::chrono::milliseconds period)
    : thread_([this, logs = std::move(logs), bound, period] {
        std::unique_lock guard(lock_);
        while (!wake_.wait_for(guard, period, [this] { return stopping_; })) {
          guard.unlock();
          for (const auto& log : logs()) bound_log(log, bound);
          ++rounds_;
          guard.lock();
        }
      }) {}

LogKeeper::~LogKeeper() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace talvo
