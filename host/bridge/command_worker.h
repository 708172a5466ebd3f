#pragma once
// One background thread that runs the page's commands one at a time, in arrival order, so that a slow
// command (a relay call may wait minutes) never stalls the window while commands still never overlap.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace talvo {

class CommandWorker {
 public:
  CommandWorker();
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  // Queues a job; ignored once closed.
  void post(std::function<void()> job);

  // Stops taking jobs and drops the queued ones; a running job goes on.
  void close();

  // Closes, then waits up to `grace` for the running job. Answers true when the thread has ended; false
  // when a job still runs (the thread is then detached and left to the process exit).
  bool join(std::chrono::milliseconds grace);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> queue_;
  bool closed_ = false;
  bool busy_ = false;
  std::thread thread_;
};

}  // namespace talvo
