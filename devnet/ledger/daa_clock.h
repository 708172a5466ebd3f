// The virtual DAA score: advances with wall time at a set rate, and on request.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace talvo::devnet {

class DaaClock {
 public:
  DaaClock(std::uint64_t start, double per_second) : base_(start), rate_(checked(per_second)) {}

  std::uint64_t now() const {
    std::lock_guard lock(mutex_);
    return current();
  }
  std::uint64_t advance(std::uint64_t by) {
    std::lock_guard lock(mutex_);
    base_ += by;
    return current();
  }
  // Keeps the score reached so far and continues at the new rate.
  std::uint64_t set_rate(double per_second) {
    std::lock_guard lock(mutex_);
    rate_ = (base_ = current(), since_ = Clock::now(), checked(per_second));
    return base_;
  }
  double rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static double checked(double per_second) {
    if (!std::isfinite(per_second) || per_second < 0) throw std::invalid_argument("the DAA rate must be 0 or more per second");
    return per_second;
  }
  std::uint64_t current() const {
    std::chrono::duration<double> elapsed = Clock::now() - since_;
    return base_ + static_cast<std::uint64_t>(elapsed.count() * rate_);
  }

  mutable std::mutex mutex_;
  std::uint64_t base_;
  double rate_;
  Clock::time_point since_ = Clock::now();
};

}  // namespace talvo::devnet
