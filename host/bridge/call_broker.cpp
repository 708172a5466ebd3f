#include "call_broker.h"

#include <algorithm>
#include <exception>
#include <optional>

#include "call_message.h"

namespace talvo {

CallBroker::CallBroker(const CommandTable& table, AppContext& app, Procs& procs, std::function<void()> wake)
    : table_(table), app_(app), procs_(procs), wake_(std::move(wake)) {}

void CallBroker::submit(std::string_view message, std::unique_ptr<Responder> responder) {
  if (closed_) return;
  std::optional<Call> call = read_call(message);
  if (!call) {
    responder->answer(encode_reply(Reply{false, {}, kMalformedCall}));
    return;
  }
  const std::uint64_t id = next_id_++;
  waiting_.emplace(id, std::move(responder));
  worker_for(call->name).post([this, id, name = std::move(call->name), args = std::move(call->args)] {
    run(id, name, args);
  });
}

CommandWorker& CallBroker::worker_for(const std::string& name) {
  auto command = table_.find(name);
  const bool relay = command != table_.end() && command->second.lane == Lane::relay;
  return relay ? relay_worker_ : process_worker_;
}

// On a worker thread.
void CallBroker::run(std::uint64_t id, const std::string& name, const nlohmann::json& args) {
  Reply reply;
  try {
    reply = dispatch(table_, name, args, app_, procs_);
  } catch (const std::exception& e) {
    reply = Reply{false, {}, e.what()};  // a fault in one command must not end the host
  }
  {
    std::lock_guard lock(finished_lock_);
    finished_.push_back({id, encode_reply(reply)});
  }
  wake_();
}

void CallBroker::drain() {
  std::vector<Finished> finished;
  {
    std::lock_guard lock(finished_lock_);
    finished.swap(finished_);
  }
  for (Finished& done : finished) {
    auto found = waiting_.find(done.id);
    if (found == waiting_.end()) continue;  // closed meanwhile
    std::unique_ptr<Responder> responder = std::move(found->second);
    waiting_.erase(found);
    responder->answer(done.reply);
  }
}

void CallBroker::close() {
  closed_ = true;
  process_worker_.close();
  relay_worker_.close();
  waiting_.clear();
}

bool CallBroker::join(std::chrono::milliseconds grace) {
  close();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  const bool process_ended = process_worker_.join(grace);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  const bool relay_ended = relay_worker_.join(std::max(left, std::chrono::milliseconds::zero()));
  return process_ended && relay_ended;
}

}  // namespace talvo
