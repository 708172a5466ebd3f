#pragma once
// Keeping a child's log bounded while the child writes it: past a size limit only the newest part
// stays. The child has its log open for appending, so its next write lands at the new end.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace talvo {

struct LogBound {
  std::uintmax_t limit;  // a log longer than this is cut
  std::uintmax_t keep;   // to at most this many of its newest bytes, from a line start
};

inline constexpr LogBound kChildLogBound{64ull << 20, 4ull << 20};
// How often the keeper looks: a writer can push a log past the limit by what it writes in this time.
inline constexpr std::chrono::milliseconds kLogCheckPeriod{100};

// Cuts `log` to its newest part when it is longer than bound.limit; true when it cut. A missing log,
// or one that is not a regular file, is left alone. Bytes the writer appends while the cut copies are
// carried over; only those written in the instant between the last look and the truncation are lost.
bool bound_log(const std::filesystem::path& log, const LogBound& bound);

// A thread that applies bound_log to every path logs() gives, every `period`, until destroyed.
class LogKeeper {
 public:
  LogKeeper(std::function<std::vector<std::filesystem::path>()> logs, LogBound bound, std::chrono::milliseconds period);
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
  std::thread thread_;
};

}  // namespace talvo
