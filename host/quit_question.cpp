/*
 * Decides whether a close request goes through while children run. The caller carries out each
 * returned Step and reports back through probed, time_up and answered, as the state goes from idle
 * to probing to asking and back.
 */
#include "quit_question.h"

namespace talvo {

QuitQuestion::Step QuitQuestion::close_requested(const std::vector<std::string>& running) {
  if (state_ != State::idle) return Step::wait;
  if (running.empty()) return Step::close;
  state_ = State::probing;
  probe_answered_ = false;
  return Step::probe;
}

QuitQuestion::Step QuitQuestion::probed(std::optional<std::string> question_type) {
  if (state_ == State::asking) {
    // A probe that failed (the page's process is gone, the script threw) shows no live page.
    if (question_type) probe_answered_ = true;
    return Step::wait;
  }
  if (question_type != "function") return give_up();
  probe_answered_ = true;
  state_ = State::asking;
  return Step::ask;
}

QuitQuestion::Step QuitQuestion::time_up() {
  // Each period needs a fresh answer from the page; one without any ends in closing.
  if (!probe_answered_) return give_up();
  probe_answered_ = false;
  return Step::probe;
}

bool QuitQuestion::answered(std::optional<bool> answer) {
  state_ = State::idle;
  // Only an explicit false gives false; a missing answer counts as yes.
  return answer != false;
}

QuitQuestion::Step QuitQuestion::give_up() {
  state_ = State::idle;
  return Step::close;
}

}  // namespace talvo
