#include "close_sequence.h"

#include "page_scripts.h"

namespace talvo {

bool CloseSequence::close_requested() {
  roles_ = hooks_.running_roles();
  const auto step = question_.close_requested(roles_);
  if (step == QuitQuestion::Step::close) return true;
  if (step == QuitQuestion::Step::probe) follow(step);
  return false;
}

void CloseSequence::page_answered(std::uint64_t id, std::optional<std::string> text) {
  if (id == 0) return;
  if (id == probe_) {
    probe_ = 0;
    follow(question_.probed(std::move(text)));
  } else if (id == ask_) {
    ask_ = 0;
    if (question_.answered(quit_answer(text))) {
      stop_waiting();
      hooks_.destroy_window();
    } else {
      stop_waiting();
    }
  }
}

void CloseSequence::time_up() { follow(question_.time_up()); }

void CloseSequence::follow(QuitQuestion::Step step) {
  switch (step) {
    case QuitQuestion::Step::close:
      stop_waiting();
      hooks_.destroy_window();
      break;
    case QuitQuestion::Step::probe:
      // The page may stop answering: a probe that no answer follows within the limit closes the window.
      probe_ = call(quit_probe_script());
      hooks_.start_timer(std::chrono::duration_cast<std::chrono::milliseconds>(kPageAliveLimit));
      break;
    case QuitQuestion::Step::ask:
      // The user's decision has no time limit: the probes go on meanwhile.
      ask_ = call(ask_quit_script(roles_));
      break;
    case QuitQuestion::Step::wait:
      break;
  }
}

std::uint64_t CloseSequence::call(const std::string& body) {
  const std::uint64_t id = ++last_call_;
  hooks_.run_on_page(body, id);
  return id;
}

void CloseSequence::stop_waiting() {
  hooks_.stop_waiting();
  probe_ = 0;
  ask_ = 0;
}

}  // namespace talvo
