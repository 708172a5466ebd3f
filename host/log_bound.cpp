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

}  // namespace

bool bound_log(const fs::path& log, const LogBound& bound) {
  std::error_code error;
  if (!fs::is_regular_file(fs::symlink_status(log, error))) return false;
  std::uintmax_t size = fs::file_size(log, error);
  if (error || size <= bound.limit) return false;
  std::fstream file(log, std::ios::in | std::ios::out | std::ios::binary);
  if (!file) return false;
  // One byte more than kept, to see whether the kept part starts at a line: a fragment of a line
  // would begin it otherwise, so it starts after the first line end (unless that is the last byte).
  std::string kept = read_range(file, size - bound.keep - 1, size);
  const auto first_end = kept.find('\n');
  kept.erase(0, first_end != std::string::npos && first_end + 1 < kept.size() ? first_end + 1 : 1);
  file.seekp(0);
  file.write(kept.data(), static_cast<std::streamsize>(kept.size()));
  // What the writer appended meanwhile follows the kept part (a few rounds at most: it keeps writing).
  for (int round = 0; round < 4; ++round) {
    const std::uintmax_t now = fs::file_size(log, error);
    if (error || now <= size) break;
    std::string more = read_range(file, size, now);
    file.seekp(static_cast<std::streamoff>(kept.size()));
    file.write(more.data(), static_cast<std::streamsize>(more.size()));
    kept += more;
    size = now;
  }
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
