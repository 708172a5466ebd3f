#include "quit_question.h"

namespace talvo {

QuitQuestion::Step QuitQuestion::close_requested(const std::vector<std::string>& running) {
  if (asking_) return Step::ignore;
  if (running.empty()) return Step::close;
  asking_ = true;
  return Step::ask;
}

bool QuitQuestion::answered(std::optional<bool> answer) {
  asking_ = false;
  return answer != false;
}

}  // namespace talvo
