#pragma once
// The bridge's toolkit-neutral half, shared by every window shell: it numbers the page's calls, keeps
// their replies waiting, hands each call to its lane's command worker and turns a command's exception
// into a failure. A shell only feeds it call messages, each with a responder, and drains the finished
// answers on its UI thread when the broker wakes it.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "command_table.h"
#include "command_worker.h"

namespace talvo {

// One call's way back to the page. Made, answered and destroyed on the shell's UI thread only.
class Responder {
 public:
  virtual ~Responder() = default;
  // The reply message (call_message.h); called at most once.
  virtual void answer(const std::string& reply) = 0;
};

class CallBroker {
 public:
  // `wake` runs on a worker thread whenever an answer is ready; the shell then calls drain() on its UI
  // thread. The table, context and registry must outlive the broker.
  CallBroker(const CommandTable& table, AppContext& app, Procs& procs, std::function<void()> wake);
  CallBroker(const CallBroker&) = delete;
  CallBroker& operator=(const CallBroker&) = delete;

  // UI thread. Takes one call message; one that cannot be read is answered at once. Ignored once closed
  // (the responder is dropped unanswered).
  void submit(std::string_view message, std::unique_ptr<Responder> responder);

  // UI thread. Answers every call whose command has finished since the last drain.
  void drain();

  // UI thread. Takes no more calls: queued calls are dropped and every waiting responder is released
  // unanswered; commands still running finish, and their answers are ignored.
  void close();

  // Closes, then waits up to `grace` for the running commands. False when one still runs: its worker is
  // left behind, so the process must then end without destroying the broker.
  bool join(std::chrono::milliseconds grace);

 private:
  struct Finished {
    std::uint64_t id;
    std::string reply;
  };

  void run(std::uint64_t id, const std::function<Outcome()>& step);
  CommandWorker& worker(Lane lane);

  const CommandTable& table_;
  AppContext& app_;
  Procs& procs_;
  std::function<void()> wake_;
  bool closed_ = false;
  std::uint64_t next_id_ = 0;
  std::unordered_map<std::uint64_t, std::unique_ptr<Responder>> waiting_;  // UI thread only
  std::mutex finished_lock_;
  std::vector<Finished> finished_;
  // Last, so their threads end before the members their jobs use.
  CommandWorker process_worker_;
  CommandWorker relay_worker_;
  CommandWorker lookup_worker_;
  CommandWorker dialog_worker_;
};

}  // namespace talvo
