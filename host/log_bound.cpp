#include "log_bound.h"

#include <algorithm>
#include <string>

#include "platform/files.h"

namespace talvo {

namespace fs = std::filesystem;

namespace {

// The newest bytes of [from, to) that make at most `keep` bytes, from a line start: one byte more is
// read to see whether the first kept byte starts a line; if not, the fragment up to the first line end
// is dropped (unless that is all there is).
std::string newest_part(const platform::OwnOpenFile& file, std::uintmax_t from, std::uintmax_t to, std::uintmax_t keep) {
  const std::uintmax_t start = to - from > keep ? to - keep - 1 : from;
  std::string part = file.read(start, to);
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

// Cuts the open log to its newest part when it is longer than bound.limit; true when it cut.
bool bound_open_log(platform::OwnOpenFile& file, const LogBound& bound) {
  std::uintmax_t size = file.size();
  if (size <= bound.limit) return false;
  std::string kept = newest_part(file, 0, size, bound.keep);
  // What the writer appends meanwhile follows the kept part; a writer faster than the copy makes the
  // newest part start over from its new end. A few rounds at most: it keeps writing.
  for (int round = 0; round < 4; ++round) {
    const std::uintmax_t now = file.size();
    if (now <= size) break;
    if (now - size >= bound.keep) {
      kept = newest_part(file, size, now, bound.keep);
    } else {
      kept += file.read(size, now);
      if (kept.size() > bound.keep) drop_oldest_lines(kept, bound.keep);
    }
    size = now;
  }
  return file.write(0, kept) && file.resize(kept.size());
}

}  // namespace

bool bound_log(const fs::path& log, const LogBound& bound) {
  auto file = platform::OwnOpenFile::open(log);
  return file && bound_open_log(*file, bound);
}

std::chrono::milliseconds next_look(std::uintmax_t room, double fastest_per_second, const LogPace& pace) {
  const double longest = std::chrono::duration<double>(pace.longest).count();
  if (!(fastest_per_second > 0) || static_cast<double>(room) >= fastest_per_second * longest) return pace.longest;
  const auto fill = std::chrono::duration<double>(static_cast<double>(room) / fastest_per_second);
  return std::max(pace.shortest, std::chrono::duration_cast<std::chrono::milliseconds>(fill));
}

LogKeeper::LogKeeper(std::function<std::vector<fs::path>()> logs, LogBound bound, LogPace pace)
    : thread_([this, logs, bound, pace] {
        std::vector<std::uintmax_t> sizes;  // each log's size at the last look
        double fastest = 0;                 // bytes a second
        auto last_look = std::chrono::steady_clock::now();
        auto wait = pace.shortest;
        std::unique_lock guard(lock_);
        for (;;) {
          wake_.wait_for(guard, wait, [this] { return stopping_ || written_; });
          if (stopping_) break;
          written_ = false;
          guard.unlock();
          const auto now = std::chrono::steady_clock::now();
          const double seconds = std::chrono::duration<double>(now - last_look).count();
          last_look = now;
          const auto paths = logs();
          const std::size_t seen = sizes.size();  // logs looked at before
          sizes.resize(paths.size(), 0);
          double growth = 0;
          std::uintmax_t room = bound.limit;
          for (std::size_t i = 0; i < paths.size(); ++i) {
            // One open file for the look and the cut: a swap at the path between them changes nothing.
            auto file = platform::OwnOpenFile::open(paths[i]);
            std::uintmax_t size = file ? file->size() : 0;
            // A log found shorter was emptied by a new start: all it holds is new.
            const std::uintmax_t grown = i >= seen ? 0 : size >= sizes[i] ? size - sizes[i] : size;
            if (seconds > 0) growth = std::max(growth, static_cast<double>(grown) / seconds);
            if (file && bound_open_log(*file, bound)) size = file->size();
            sizes[i] = size;
            room = std::min(room, bound.limit - std::min(size, bound.limit));
          }
          fastest = std::max(growth, fastest / 2);
          wait = next_look(room, fastest, pace);
          ++rounds_;
          guard.lock();
        }
      }) {
  std::vector<fs::path> dirs;
  for (const auto& log : logs())
    if (std::find(dirs.begin(), dirs.end(), log.parent_path()) == dirs.end()) dirs.push_back(log.parent_path());
  watch_ = std::make_unique<platform::WriteWatch>(std::move(dirs), pace.shortest, [this] {
    {
      std::lock_guard guard(lock_);
      written_ = true;
    }
    wake_.notify_all();
  });
}

LogKeeper::~LogKeeper() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

}  // namespace talvo
