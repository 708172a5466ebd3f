#pragma once
// The window's close button while children run, for every shell: asks the page (QuitQuestion) through
// the host's calls on the page (page_scripts.h), probes meanwhile that it still answers, and closes on
// its answer or when it stops answering. Free of toolkit calls: the shell gives it the hooks and the
// page's answers.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quit_question.h"

namespace talvo {

struct CloseHooks {
  std::function<std::vector<std::string>()> running_roles;
  // Runs the call `body` on the page; its answer (text, or none when it failed or answered anything
  // else) comes back to page_answered under `id`.
  std::function<void(const std::string& body, std::uint64_t id)> run_on_page;
  std::function<void(std::chrono::milliseconds)> start_timer;  // time_up once, unless stopped
  std::function<void()> stop_waiting;  // the timer stops; the calls made so far need no answer
  std::function<void()> destroy_window;  // ends every child (the window-destroyed rule)
};

class CloseSequence {
 public:
  explicit CloseSequence(CloseHooks hooks) : hooks_(std::move(hooks)) {}

  // The close button: true when the window may close now; false keeps it (the page is being asked).
  bool close_requested();

  // The answer of the host's call number `id`; answers of calls no longer waited for are ignored.
  void page_answered(std::uint64_t id, std::optional<std::string> text);

  // The probe's time limit passed.
  void time_up();

 private:
  void follow(QuitQuestion::Step step);
  std::uint64_t call(const std::string& body);
  void stop_waiting();

  CloseHooks hooks_;
  QuitQuestion question_;
  std::vector<std::string> roles_;
  std::uint64_t last_call_ = 0;
  std::uint64_t probe_ = 0;  // the calls still waited for (0: none)
  std::uint64_t ask_ = 0;
};

}  // namespace talvo
