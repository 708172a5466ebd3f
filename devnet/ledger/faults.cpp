/*
 * Decides how each API request should misbehave, under settings that JSON patches change while
 * requests are running. update validates a patch on a copy and swaps it in whole; decide then
 * takes the next scripted step or, with no script left, applies the rate limit, the random shares
 * and the fixed modes in turn. A request told to hang waits in hold until a later update moves the
 * epoch on. One mutex guards the settings, the random generator and the rate window.
 */
#include "faults.h"

#include <chrono>
#include <thread>

namespace talvo::devnet {
namespace {

using nlohmann::json;

double share(const json& v, const char* name) {
  if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 1)
    throw std::runtime_error(std::string(name) + " must be a number from 0 to 1");
  return v.get<double>();
}

// Accepts both integer forms of the JSON library, since a non-negative value built from a signed
// C++ int is stored as signed.
bool natural(const json& v) {
  return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
}

// The upper bound also keeps the value within int, which the latency is cast to.
unsigned count(const json& v, const char* name) {
  if (!natural(v) || v.get<std::uint64_t>() > 3'600'000)
    throw std::runtime_error(std::string(name) + " must be a non-negative integer");
  return v.get<unsigned>();
}

bool flag(const json& v, const char* name) {
  if (!v.is_boolean()) throw std::runtime_error(std::string(name) + " must be true or false");
  return v.get<bool>();
}

FaultDecision scripted(const json& v) {
  if (natural(v) && v.get<std::uint64_t>() >= 100 && v.get<std::uint64_t>() <= 599)
    return {FaultDecision::status, v.get<int>()};
  if (v == "nonjson") return {FaultDecision::non_json};
  if (v == "hang") return {FaultDecision::hang};
  if (v == "pass") return {FaultDecision::pass};
  throw std::runtime_error("next entries are HTTP status numbers, \"nonjson\", \"hang\" or \"pass\"");
}

json scripted_json(const FaultDecision& d) {
  switch (d.kind) {
    case FaultDecision::status: return d.code;
    case FaultDecision::non_json: return "nonjson";
    case FaultDecision::hang: return "hang";
    case FaultDecision::pass: break;
  }
  return "pass";
}

}  // namespace

void Faults::update(const json& patch) {
  if (!patch.is_object()) throw std::runtime_error("faults must be a JSON object");
  std::lock_guard lock(mutex_);
  // The reset is applied before the loop, so key order does not matter: {"hang": true, "reset":
  // true} gives the defaults plus hang.
  Settings s = patch.contains("reset") && flag(patch.at("reset"), "reset") ? Settings{} : s_;
  for (const auto& [key, v] : patch.items()) {
    if (key == "reset") continue;
    else if (key == "latencyMs") s.latency_ms = static_cast<int>(count(v, "latencyMs"));
    else if (key == "share429") s.share_429 = share(v, "share429");
    else if (key == "share500") s.share_500 = share(v, "share500");
    else if (key == "rateLimit") s.rate_limit = count(v, "rateLimit");
    else if (key == "nonJson") s.non_json = flag(v, "nonJson");
    else if (key == "hang") s.hang = flag(v, "hang");
    else if (key == "stringNumbers") s.string_numbers = flag(v, "stringNumbers");
    else if (key == "next") {
      if (!v.is_array()) throw std::runtime_error("next must be an array");
      // A new script replaces whatever was left of the old one.
      s.next.clear();
      for (const auto& step : v) s.next.push_back(scripted(step));
    } else throw std::runtime_error("unknown fault setting " + key);
  }
  // The first change to shared state; a bad value throws above this point and leaves the old
  // settings whole.
  s_ = std::move(s);
  // Even an empty patch moves the epoch, and so releases held requests.
  ++epoch_;
  changed_.notify_all();
}

json Faults::settings() const {
  std::lock_guard lock(mutex_);
  json next = json::array();
  for (const auto& d : s_.next) next.push_back(scripted_json(d));
  // The keys and value forms are those update accepts, so this object can be sent back as a patch.
  return {{"latencyMs", s_.latency_ms}, {"share429", s_.share_429}, {"share500", s_.share_500},
          {"rateLimit", s_.rate_limit}, {"nonJson", s_.non_json},   {"hang", s_.hang},
          {"stringNumbers", s_.string_numbers}, {"next", next}};
}

bool Faults::string_numbers() const {
  std::lock_guard lock(mutex_);
  return s_.string_numbers;
}

FaultDecision Faults::decide() {
  std::unique_lock lock(mutex_);
  // Read under the lock, because the sleep happens after it is released.
  const int latency = s_.latency_ms;
  FaultDecision out;
  // A scripted step neither counts towards the rate limit nor draws a random number.
  if (!s_.next.empty()) {
    out = s_.next.front();
    s_.next.pop_front();
  } else {
    auto second = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::steady_clock::now().time_since_epoch()).count();
    // The window is one whole second of the steady clock, not a sliding one; the count restarts
    // when that second changes.
    if (second != window_second_) window_second_ = second, window_count_ = 0;
    std::uniform_real_distribution<double> roll(0, 1);
    // With a limit of 2, the third request in a second gets 429. Refused requests count too, but
    // nothing is counted while the limit is 0.
    if (s_.rate_limit && ++window_count_ > s_.rate_limit) out = {FaultDecision::status, 429};
    else if (s_.hang) out = {FaultDecision::hang};
    else if (roll(random_) < s_.share_429) out = {FaultDecision::status, 429};
    else if (roll(random_) < s_.share_500) out = {FaultDecision::status, 500};
    else if (s_.non_json) out = {FaultDecision::non_json};
  }
  // Sleeping with the mutex held would stall every other request and any update.
  lock.unlock();
  if (latency) std::this_thread::sleep_for(std::chrono::milliseconds(latency));
  return out;
}

void Faults::hold() {
  std::unique_lock lock(mutex_);
  const auto epoch = epoch_;
  // Waiting frees the mutex so update can run. Comparing epochs ignores spurious wake-ups.
  changed_.wait_for(lock, std::chrono::minutes(10), [&] { return epoch_ != epoch; });
}

}  // namespace talvo::devnet
