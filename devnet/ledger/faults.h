// Injected misbehaviour of the explorer stand-in, so clients' retries and error texts can be tested.
//
// Settings (command line and POST /_devnet/faults, any subset; "reset": true first restores all):
//   latencyMs      added to every answer
//   share429       share (0..1) of answers that are 429 Too Many Requests
//   share500       share (0..1) of answers that are 500
//   rateLimit      requests per second; more within the same second get 429 (0: no limit)
//   nonJson        every answer is an HTML page with status 200
//   hang           requests are never answered
//   stringNumbers  amounts and DAA scores are sent as strings of decimal digits
//   next           deterministic script for the next requests, in order: an HTTP status number,
//                  "nonjson", "hang" or "pass"; it is taken before any other setting
#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>

namespace talvo::devnet {

struct FaultDecision {
  enum Kind { pass, status, non_json, hang } kind = pass;
  int code = 0;  // for `status`
};

class Faults {
 public:
  explicit Faults(std::uint64_t seed) : random_(seed) {}

  // Throws std::runtime_error naming the bad setting; nothing changes then.
  void update(const nlohmann::json& patch);
  nlohmann::json settings() const;
  bool string_numbers() const;

  // Sleeps the added latency, then decides the fate of one API request.
  FaultDecision decide();
  // Holds a hung request until the settings change next (or ten minutes pass).
  void hold();

 private:
  struct Settings {
    int latency_ms = 0;
    double share_429 = 0, share_500 = 0;
    unsigned rate_limit = 0;
    bool non_json = false, hang = false, string_numbers = false;
    std::deque<FaultDecision> next;
  };

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t epoch_ = 0;
  Settings s_;
  std::mt19937_64 random_;
  std::int64_t window_second_ = -1;
  unsigned window_count_ = 0;
};

}  // namespace talvo::devnet
