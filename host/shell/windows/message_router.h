#pragma once
// The hand-off of WebView2's web messages: every message of the page is the JSON text {channel, id, text}
// (kWebView2Post, page_call_script). Commands go to the call broker, links to the system, answers of the
// host's calls back to their caller; each command and link message is answered with {channel, id, text}
// so the page keeps no promise waiting. Free of WebView2 calls: the shell gives it the message and the
// page's address, and a way to post back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/call_broker.h"

namespace talvo::shell::windows {

struct MessageRoutes {
  std::function<void(std::string json)> post;  // a web message (JSON) to the page
  std::function<void(std::string_view message, std::unique_ptr<Responder>)> submit;  // to the call broker
  std::function<void(const std::string& uri)> open_link;  // to the system (an openable URI only)
  std::function<void(std::uint64_t id, std::optional<std::string> text)> page_answer;
};

class MessageRouter {
 public:
  explicit MessageRouter(MessageRoutes routes) : routes_(std::move(routes)) {}

  // A message the page posted while the web view showed `source`. One from outside the app's origin is
  // answered "not allowed" (a command) or dropped; one that is not {channel, id, text} is dropped.
  void receive(std::string_view source, std::string_view message);

  // Stops handing anything on: the window is closing.
  void close() { closed_ = true; }

 private:
  MessageRoutes routes_;
  bool closed_ = false;
};

}  // namespace talvo::shell::windows
