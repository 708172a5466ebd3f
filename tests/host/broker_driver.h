#pragma once
// Plays a window shell's UI thread for the host tests: owns a call broker, submits labelled calls,
// drains on each of the broker's wakes and records every answer under its call's label.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bridge/call_broker.h"

namespace talvo::test {

// Only ends a test that would otherwise hang for good (a call stuck behind another); no speed is measured.
inline constexpr std::chrono::seconds kHangGuard{30};

class BrokerDriver {
 public:
  using json = nlohmann::json;

  // The table, context and registry must outlive the driver.
  BrokerDriver(const CommandTable& table, AppContext& app, Procs& procs);

  // Submits `name` with `args`; its answer is recorded under `label`.
  void call(const std::string& label, const std::string& name, const json& args = json::object());
  // Submits a raw call message.
  void submit(const std::string& label, const std::string& message);

  bool answered(const std::string& label) const;
  // The first answer recorded under `label`, null while there is none.
  json answer_of(const std::string& label) const;
  // The labels in the order their answers came.
  std::vector<std::string> order() const;
  // Drains on every wake until `label` is answered; false when the hang guard runs out first.
  bool wait_for_answer(const std::string& label);
  void forget_answers() { answers_.clear(); }
  // How many responders the broker has let go of, answered or not.
  int released() const { return released_; }

  CallBroker& broker() { return broker_; }

 private:
  struct Recorder;

  std::mutex lock_;
  std::condition_variable woken_;
  int wakes_ = 0;
  std::vector<std::pair<std::string, json>> answers_;
  int released_ = 0;
  CallBroker broker_;  // last: its workers wake the members above until it is gone
};

}  // namespace talvo::test
