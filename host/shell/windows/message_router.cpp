/*
 * Sorts the page's JSON messages by channel and hands them to the matching route. receive() first
 * drops malformed input, then weighs the sender's address before acting. A command's answer
 * arrives later through a WebMessageReply, which uses the same envelope as the immediate answers.
 */
#include "message_router.h"

#include <nlohmann/json.hpp>

#include "app_origin.h"
#include "bridge/page_scripts.h"
#include "window_rules.h"

namespace talvo::shell::windows {
namespace {

std::string envelope(const std::string& channel, std::uint64_t id, std::optional<std::string_view> text) {
  // "text" starts as null so the key is present even without an answer: id 7 with no text ends in
  // "id":7,"text":null.
  nlohmann::json reply = {{"channel", channel}, {"id", id}, {"text", nullptr}};
  if (text) reply["text"] = std::string(*text);
  return reply.dump();
}

// A command's reply, posted back under the call's channel and number.
class WebMessageReply : public Responder {
 public:
  // Keeps its own copy of the post function, so answering needs nothing from the router.
  WebMessageReply(std::function<void(std::string)> post, std::uint64_t id) : post_(std::move(post)), id_(id) {}
  void answer(const std::string& reply) override { post_(envelope(kCommandChannel, id_, reply)); }

 private:
  std::function<void(std::string)> post_;
  std::uint64_t id_;
};

}  // namespace

void MessageRouter::receive(std::string_view source, std::string_view message) {
  if (closed_) return;
  // With exceptions off, bad or empty JSON gives a discarded value, which fails is_object() below.
  const auto value = nlohmann::json::parse(message, nullptr, false);
  // An id of -1 or 1.5 is dropped here, so the 64-bit read below cannot wrap or truncate.
  if (!value.is_object() || !value.contains("channel") || !value["channel"].is_string() || !value.contains("id") ||
      !value["id"].is_number_unsigned() || !value.contains("text"))
    return;
  const auto channel = value["channel"].get<std::string>();
  const auto id = value["id"].get<std::uint64_t>();
  const auto& text = value["text"];
  const bool own_page = is_app_uri(source);
  if (channel == kCommandChannel) {
    if (!own_page || !text.is_string()) {
      routes_.post(envelope(channel, id, "not allowed"));
      return;
    }
    routes_.submit(text.get<std::string>(), std::make_unique<WebMessageReply>(routes_.post, id));
  } else if (channel == kLinkChannel) {
    // The page is trusted only so far: the scheme is checked again before anything is launched.
    if (own_page && text.is_string() && opens_in_system(text.get<std::string>())) routes_.open_link(text.get<std::string>());
    // Sent for a refused link too.
    routes_.post(envelope(channel, id, std::nullopt));
  } else if (channel == kPageAnswerChannel && own_page) {
    // A text that is not a string still reaches the waiting caller, as an empty optional.
    routes_.page_answer(id, text.is_string() ? std::optional(text.get<std::string>()) : std::nullopt);
  }
}

}  // namespace talvo::shell::windows
