#pragma once
// Hearing of writes to the files of a few folders as they happen, so that a log keeper that looks seldom
// while its logs are quiet still looks soon after a burst of writing begins.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace talvo::platform {

// Calls `written` on a thread of its own soon after a file in one of `dirs` is created, emptied or
// written, at most once per `spacing` (writes meanwhile make one call), until destroyed. A folder that
// does not exist yet is watched once it does.
class WriteWatch {
 public:
  WriteWatch(std::vector<std::filesystem::path> dirs, std::chrono::milliseconds spacing, std::function<void()> written);
  ~WriteWatch();
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;

  struct State;  // each back end's own

 private:
  std::unique_ptr<State> state_;
};

}  // namespace talvo::platform
