#pragma once
// Closing the window while children run: the page is asked first, and has a limited time to answer.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace talvo {

// The page function asked, with the names of the running roles; it answers (a promise of) true to
// quit and end them, false to keep everything running.
inline constexpr const char* kAskQuitFunction = "__talvoAskQuit";

// How long the page may take to answer before the window closes anyway: a hung page must not keep
// the app open.
inline constexpr std::chrono::seconds kQuitAnswerLimit{5};

class QuitQuestion {
 public:
  enum class Step {
    close,   // close the window now
    ask,     // ask the page, with a time limit
    ignore,  // a question is already open
  };

  // The window was asked to close while these roles run.
  Step close_requested(const std::vector<std::string>& running);

  // The page's answer; none when there was none in time, or the call failed (no such function, it
  // threw, the page is gone). Whether to close: everything but a plain false does.
  bool answered(std::optional<bool> answer);

 private:
  bool asking_ = false;
};

}  // namespace talvo
