/*
 * Turns the page's JSON text into a Call and a Reply back into JSON text, reporting unreadable
 * input as an empty optional rather than an exception.
 */
#include "call_message.h"

namespace talvo {
namespace {

using json = nlohmann::json;

// Thrown out of the parser callback to end parsing at once; returning false there would only
// discard the value and read on.
struct TooDeep {};

}  // namespace

std::optional<Call> read_call(std::string_view text) {
  // The parser itself does not recurse, but copying, comparing or printing a tree does: stop at the limit.
  const json::parser_callback_t limit_depth = [](int depth, json::parse_event_t event, json&) {
    const bool opens = event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    // Depth counts the containers already open: the call object starts at 0, a 16th level at 15,
    // and a 17th at 16, which throws.
    if (opens && depth >= kMaxCallDepth) throw TooDeep{};
    return true;
  };
  try {
    json parsed = json::parse(text, limit_depth);
    if (!parsed.is_object()) return std::nullopt;
    auto name = parsed.find("name");
    if (name == parsed.end() || !name->is_string()) return std::nullopt;
    auto args = parsed.find("args");
    return Call{name->get<std::string>(), args == parsed.end() ? json::object() : std::move(*args)};
  } catch (const json::exception&) {
    return std::nullopt;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

std::string encode_reply(const Reply& reply) {
  json out = reply.ok ? json{{"ok", true}, {"value", reply.value}} : json{{"ok", false}, {"error", reply.error}};
  // With the default handler dump would throw on invalid UTF-8, and CallBroker::run encodes
  // outside its try block.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace talvo
