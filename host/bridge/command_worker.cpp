/*
 * Runs posted jobs in order on one thread, with queue_, closed_ and busy_ guarded by mutex_ and
 * changes to them signalled through changed_.
 */
#include "command_worker.h"

namespace talvo {

CommandWorker::CommandWorker() : thread_([this] { run(); }) {}

CommandWorker::~CommandWorker() {
  // After an earlier join the thread is no longer joinable, whether it ended or was detached, so
  // nothing is waited for twice.
  if (thread_.joinable()) join(std::chrono::hours(24));
}

void CommandWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    queue_.push_back(std::move(job));
  }
  changed_.notify_all();
}

void CommandWorker::close() {
  std::deque<std::function<void()>> dropped;  // destroyed outside the lock
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
  changed_.notify_all();
}

bool CommandWorker::join(std::chrono::milliseconds grace) {
  close();
  bool idle;
  {
    std::unique_lock lock(mutex_);
    // closed_ is already set, so once busy_ is false no further job can start and thread_.join
    // returns promptly.
    idle = changed_.wait_for(lock, grace, [this] { return !busy_; });
  }
  if (!idle) {
    thread_.detach();
    return false;
  }
  thread_.join();
  return true;
}

void CommandWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return closed_ || !queue_.empty(); });
    // Checked before the queue, so closing wins over jobs still waiting.
    if (closed_) return;
    std::function<void()> job = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    job();
    // Destroys the job's captures outside the lock and before busy_ clears, so join cannot report
    // the worker idle while they are still being released.
    job = nullptr;
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace talvo
