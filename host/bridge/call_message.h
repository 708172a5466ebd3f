#pragma once
// The bridge's wire format, independent of the window toolkit: the page sends one JSON text
// {"name": ..., "args": {...}} per call and gets back {"ok": true, "value": ...} or {"ok": false, "error": "..."}.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "reply.h"

namespace talvo {

// The answer to a call message that cannot be read.
inline constexpr const char* kMalformedCall = "malformed command call";

// Deepest nesting a call message may have (the call object counts as 1). Real calls need 3; the limit
// keeps hostile input from driving recursive work on the JSON tree.
inline constexpr int kMaxCallDepth = 16;

struct Call {
  std::string name;
  nlohmann::json args;  // an empty object when the message has none
};

// The call in `text`, or nothing when it is not JSON, not an object with a string "name", or nested too deep.
std::optional<Call> read_call(std::string_view text);

// The reply text for `reply`; bytes that are not UTF-8 (log lines, relay bodies) become U+FFFD.
std::string encode_reply(const Reply& reply);

}  // namespace talvo
