#include "bridge/call_message.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

using json = nlohmann::json;

// A call whose "args" holds `levels` nested arrays, or nested objects {"a":{"a":...}}.
std::string nested_args(int levels, bool objects = false) {
  std::string text = R"({"name":"node_status","args":)";
  for (int i = 0; i < levels; ++i) text += objects ? R"({"a":)" : "[";
  if (objects) text += "1";
  text += std::string(levels, objects ? '}' : ']');
  return text + "}";
}

TEST(CallMessage, ReadsCallsAndRefusesEverythingElse) {
  struct Case {
    std::string text;
    std::optional<std::pair<std::string, json>> call;
  } cases[] = {
      {R"({"name":"start_node","args":{"archival":true}})", {{"start_node", {{"archival", true}}}}},
      {R"({"name":"node_status"})", {{"node_status", json::object()}}},
      {R"({"args":{},"name":"x","extra":1})", {{"x", json::object()}}},
      {"", std::nullopt},
      {"not json", std::nullopt},
      {R"({"name":"x"} trailing)", std::nullopt},
      {R"(["node_status"])", std::nullopt},
      {R"("node_status")", std::nullopt},
      {R"({"name":5})", std::nullopt},
      {R"({"args":{}})", std::nullopt},
      {"{\"name\":\"\xff\"}", std::nullopt},
      // The call object and 15 levels below it are the most a call may have: the limit is 16, written out
      // so that a changed limit fails here.
      {nested_args(15), {{"node_status", json::parse(nested_args(15))["args"]}}},
      {nested_args(16), std::nullopt},
      // Hostile depth once overflowed the stack while the message was copied.
      {nested_args(200'000), std::nullopt},
      {nested_args(200'000, true), std::nullopt},
  };
  for (const auto& c : cases) {
    auto call = read_call(c.text);
    const std::string shown = c.text.substr(0, 80);
    ASSERT_EQ(call.has_value(), c.call.has_value()) << shown;
    if (!call) continue;
    EXPECT_EQ(call->name, c.call->first) << shown;
    EXPECT_EQ(call->args, c.call->second) << shown;
  }
}

TEST(CallMessage, RepliesAreJsonEvenForBytesThatAreNotUtf8) {
  EXPECT_EQ(json::parse(encode_reply(Reply{true, {{"a", 1}}, {}})), (json{{"ok", true}, {"value", {{"a", 1}}}}));
  EXPECT_EQ(json::parse(encode_reply(Reply{false, {}, "bad \xff"})), (json{{"ok", false}, {"error", "bad \uFFFD"}}));
}

}  // namespace
}  // namespace talvo
