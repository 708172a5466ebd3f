#pragma once
// Closing the window while children run: the page is asked first. The user may take as long as they
// like to answer; the page itself must keep showing it is alive, or the window closes anyway.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace talvo {

// The page function asked, with the names of the running roles; it answers (a promise of) true to
// quit and end them, false to keep everything running.
inline constexpr const char* kAskQuitFunction = "__talvoAskQuit";

// How long the page may take to answer a probe (a script that only reads the question function's
// type) before the window closes anyway: a hung page must not keep the app open.
inline constexpr std::chrono::seconds kPageAliveLimit{5};

class QuitQuestion {
 public:
  enum class Step {
    close,   // close the window now
    probe,   // probe the page: send a probe now and check it again after the limit
    ask,     // call the page's question, without a limit
    wait,    // nothing to do until the page answers
  };

  // The window was asked to close while these roles run: close, probe, or wait (a question is already
  // open, and it still decides).
  Step close_requested(const std::vector<std::string>& running);

  // The page answered a probe with the type of its question function; none when the probe failed.
  // The first answer decides between asking (a function) and closing; later ones only show it lives,
  // and a failed one does not.
  Step probed(std::optional<std::string> question_type);

  // The limit passed since the last probe was sent: close when the page has not answered it, probe
  // again otherwise.
  Step time_up();

  // The page's answer to the question; none when the call failed (it threw, the page is gone).
  // Whether to close: everything but a plain false does.
  bool answered(std::optional<bool> answer);

 private:
  enum class State { idle, probing, asking };
  Step give_up();

  State state_ = State::idle;
  bool probe_answered_ = false;
};

}  // namespace talvo
