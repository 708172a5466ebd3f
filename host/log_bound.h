#pragma once
// Keeping a child's log bounded while the child writes it: past a size limit only the newest part
// stays. The child has its log open for appending, so its next write lands at the new end.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/write_watch.h"

namespace talvo {

struct LogBound {
  std::uintmax_t limit;  // a log longer than this is cut
  std::uintmax_t keep;   // to at most this many of its newest bytes, from a line start
};

inline constexpr LogBound kChildLogBound{64ull << 20, 4ull << 20};

// How soon the keeper looks again: when the fastest growth it has seen would fill the least room left
// under the limit, but never sooner than `shortest` nor later than `longest`. A writer that keeps its
// pace passes the limit by at most what it writes in `shortest`; one that speeds up all at once, by at
// most what it writes in `longest` beyond the room it had.
struct LogPace {
  std::chrono::milliseconds shortest;
  std::chrono::milliseconds longest;
};
inline constexpr LogPace kLogCheckPace{std::chrono::milliseconds(100), std::chrono::milliseconds(1000)};

// The wait before the next look for `room` bytes left under the limit and a growth of
// `fastest_per_second` bytes a second (0: nothing grew).
std::chrono::milliseconds next_look(std::uintmax_t room, double fastest_per_second, const LogPace& pace);

// Cuts `log` to its newest part when it is longer than bound.limit; true when it cut. A missing log, or
// one that is not a file of its own (a link, a hard link, a pipe), is left alone; the look and the cut
// work on one open file. Bytes the writer appends while the cut copies are
// carried over; only those written in the instant between the last look and the truncation are lost.
bool bound_log(const std::filesystem::path& log, const LogBound& bound);

// A thread that applies bound_log to every path logs() gives, at the pace of next_look, until destroyed.
// The fastest growth seen halves with each round that sees none faster, so a burst keeps the pace
// quick for a few rounds. It also looks as soon as a log's folder sees a write (a child starting, a
// quiet log that begins to flood), at most once per pace.shortest while the writing goes on: a burst
// passes the limit by at most what it writes in that time, not in a whole longest wait.
class LogKeeper {
 public:
  LogKeeper(std::function<std::vector<std::filesystem::path>()> logs, LogBound bound, LogPace pace);
  ~LogKeeper();
  LogKeeper(const LogKeeper&) = delete;
  LogKeeper& operator=(const LogKeeper&) = delete;
  // How many rounds over the logs it has finished.
  unsigned long rounds() const { return rounds_; }

 private:
  std::atomic<unsigned long> rounds_{0};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool written_ = false;  // a log's folder saw a write since the last look
  std::thread thread_;
  std::unique_ptr<platform::WriteWatch> watch_;  // last: it ends before what its calls touch
};

}  // namespace talvo
