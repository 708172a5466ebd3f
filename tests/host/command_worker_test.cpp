#include "bridge/command_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "app_origin.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;

TEST(CommandWorker, RunsJobsOneAtATimeInArrivalOrder) {
  std::mutex lock;
  std::vector<int> order;
  std::atomic<int> running = 0, most = 0;
  {
    CommandWorker worker;
    for (int i = 0; i < 20; ++i) {
      worker.post([&, i] {
        most = std::max(most.load(), ++running);
        std::this_thread::sleep_for(1ms);
        {
          std::lock_guard guard(lock);
          order.push_back(i);
        }
        --running;
      });
    }
    for (;;) {
      {
        std::lock_guard guard(lock);
        if (order.size() == 20) break;
      }
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(worker.join(5s));
  }
  EXPECT_EQ(most.load(), 1);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(order[static_cast<size_t>(i)], i);
}

TEST(CommandWorker, ClosingDropsQueuedJobsButLetsTheRunningOneFinish) {
  std::atomic<bool> started = false, release = false, finished = false, later_ran = false;
  CommandWorker worker;
  worker.post([&] {
    started = true;
    while (!release) std::this_thread::sleep_for(1ms);
    finished = true;
  });
  worker.post([&] { later_ran = true; });
  while (!started) std::this_thread::sleep_for(1ms);
  worker.close();
  worker.post([&] { later_ran = true; });  // closed: ignored
  release = true;
  EXPECT_TRUE(worker.join(5s));
  EXPECT_TRUE(finished);
  EXPECT_FALSE(later_ran);
}

TEST(AppOrigin, OnlyTheOriginAndItsPaths) {
  for (auto uri : {"talvo-app://app", "talvo-app://app/", "talvo-app://app/index.html?x", "talvo-app://app#w"})
    EXPECT_TRUE(is_app_uri(uri)) << uri;
  for (auto uri : {"talvo-app://apple/", "talvo-app://app.evil/", "https://app/", "talvo-app://ap", "", "talvo-app://app@x/"})
    EXPECT_FALSE(is_app_uri(uri)) << uri;
}

}  // namespace
}  // namespace talvo
