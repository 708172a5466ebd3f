/*
 * Carries page calls from the UI thread to the lane workers and their replies back. submit numbers
 * a call, keeps its responder in waiting_ and posts a job; run executes its steps on worker
 * threads and leaves the encoded reply in finished_; drain, on the UI thread again, pairs replies
 * with responders by number. Only finished_ is shared between those threads, so it alone has a
 * lock.
 */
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
  auto command = table_.find(call->name);
  // A name outside the table still goes to a worker, where dispatch turns it into the "not found"
  // reply.
  const Lane lane = command == table_.end() ? Lane::process : command->second.lane;
  // The job owns name and args, and the inner step may borrow them because run calls it before the
  // job ends. A next step outlives this job, so handlers must copy what it needs.
  worker(lane).post([this, id, name = std::move(call->name), args = std::move(call->args)] {
    run(id, [&] { return dispatch(table_, name, args, app_, procs_); });
  });
}

CommandWorker& CallBroker::worker(Lane lane) {
  switch (lane) {
    case Lane::relay:
      return relay_worker_;
    case Lane::lookup:
      return lookup_worker_;
    case Lane::dialog:
      return dialog_worker_;
    case Lane::process:
      break;
  }
  return process_worker_;
}

// On a worker thread: one step of a call; a next step goes to its lane's worker, the last one answers.
void CallBroker::run(std::uint64_t id, const std::function<Outcome()>& step) {
  Reply reply;
  try {
    Outcome outcome = step();
    if (outcome.next) {
      // Posting the next step frees this lane for other calls; the id goes along, so the last step
      // still finds the same responder.
      worker(outcome.next_lane).post([this, id, next = std::move(outcome.next)] { run(id, next); });
      return;
    }
    reply = std::move(outcome.reply);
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
    // The swap keeps the lock short: workers can add replies while the responders answer.
    finished.swap(finished_);
  }
  for (Finished& done : finished) {
    auto found = waiting_.find(done.id);
    if (found == waiting_.end()) continue;  // closed meanwhile
    std::unique_ptr<Responder> responder = std::move(found->second);
    // Erased before answering, so an answer that calls back into the broker cannot invalidate an
    // iterator still in use.
    waiting_.erase(found);
    responder->answer(done.reply);
  }
}

void CallBroker::close() {
  closed_ = true;
  for (CommandWorker* each : {&process_worker_, &relay_worker_, &lookup_worker_, &dialog_worker_}) each->close();
  waiting_.clear();
}

bool CallBroker::join(std::chrono::milliseconds grace) {
  close();
  const auto deadline = std::chrono::steady_clock::now() + grace;
  bool all_ended = true;
  for (CommandWorker* each : {&process_worker_, &relay_worker_, &lookup_worker_, &dialog_worker_}) {
    // All workers share one deadline: with a grace of 1000 ms, if the first takes 700, the second
    // has about 300 left. Past the deadline the wait is clamped to zero.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // join stands before && so that it runs for each worker even after one has failed to end.
    all_ended = each->join(std::max(left, std::chrono::milliseconds::zero())) && all_ended;
  }
  return all_ended;
}

}  // namespace talvo
