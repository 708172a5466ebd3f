/*
 * Submits labelled calls to a call broker and collects the replies. Each message travels with a
 * responder that stores the parsed reply under its label, while the wake callback only counts and
 * notifies, leaving the draining to the waiting thread. The lock guards the wake count alone, so
 * responders must be answered and released on the thread that uses the driver.
 */
#include "broker_driver.h"

#include <algorithm>

namespace talvo::test {

struct BrokerDriver::Recorder : Responder {
  Recorder(BrokerDriver& driver, std::string label) : driver(driver), label(std::move(label)) {}
  ~Recorder() override { ++driver.released_; }
  void answer(const std::string& reply) override { driver.answers_.emplace_back(label, json::parse(reply)); }
  BrokerDriver& driver;
  std::string label;
};

BrokerDriver::BrokerDriver(const CommandTable& table, AppContext& app, Procs& procs)
    : broker_(table, app, procs, [this] {
        {
          std::lock_guard guard(lock_);
          ++wakes_;
        }
        woken_.notify_all();
      }) {}

void BrokerDriver::call(const std::string& label, const std::string& name, const json& args) {
  submit(label, json{{"name", name}, {"args", args}}.dump());
}

void BrokerDriver::submit(const std::string& label, const std::string& message) {
  broker_.submit(message, std::make_unique<Recorder>(*this, label));
}

bool BrokerDriver::answered(const std::string& label) const {
  return std::ranges::any_of(answers_, [&](const auto& a) { return a.first == label; });
}

nlohmann::json BrokerDriver::answer_of(const std::string& label) const {
  for (const auto& [l, reply] : answers_)
    if (l == label) return reply;
  return nullptr;
}

std::vector<std::string> BrokerDriver::order() const {
  std::vector<std::string> labels;
  for (const auto& a : answers_) labels.push_back(a.first);
  return labels;
}

bool BrokerDriver::wait_for_answer(const std::string& label) {
  // Set once, so the limit covers the whole wait and not each wake.
  const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
  for (;;) {
    int seen;
    {
      std::lock_guard guard(lock_);
      // Read before draining: if the count goes from 3 to 4 during the drain, the wait below
      // returns at once instead of missing that wake.
      seen = wakes_;
    }
    broker_.drain();
    if (answered(label)) return true;
    std::unique_lock guard(lock_);
    if (!woken_.wait_until(guard, deadline, [&] { return wakes_ > seen; })) return false;
  }
}

}  // namespace talvo::test
