#include "page_bridge.h"

#include <exception>
#include <optional>

#include "app_origin.h"
#include "app_script.h"
#include "bridge.h"
#include "call_message.h"

namespace talvo::shell {
namespace {

constexpr const char* kHandler = "talvoCommand";

// Every reply is one JSON text (call_message.h): a rejection must reach the page as the plain failure
// string, which WebKit's own error replies do not give.
constexpr const char* kBridgeScript = R"JS(
(() => {
  const channel = window.webkit.messageHandlers.talvoCommand;
  const invoke = async (name, args) => {
    const reply = JSON.parse(await channel.postMessage(JSON.stringify({ name, args: args ?? {} })));
    if (reply.ok) return reply.value;
    throw reply.error;
  };
  Object.defineProperty(window, '__HOST__', {
    value: Object.freeze({ core: Object.freeze({ invoke }) }),
  });
})();
)JS";

Reply failure(std::string text) { return Reply{false, {}, std::move(text)}; }

std::optional<Call> read_message(JSCValue* message) {
  if (!jsc_value_is_string(message)) return std::nullopt;
  char* text = jsc_value_to_string(message);
  std::optional<Call> call = read_call(text);
  g_free(text);
  return call;
}

}  // namespace

struct PageBridge::Outcome {
  PageBridge* bridge;
  std::uint64_t id;
  std::string text;
};

PageBridge::PageBridge(AppContext& app, Procs& procs, CommandWorker& worker)
    : app_(app), procs_(procs), worker_(worker) {}

PageBridge::~PageBridge() {
  close();
  g_clear_object(&js_);
}

void PageBridge::install(WebKitWebView* view) {
  view_ = view;
  js_ = jsc_context_new();
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  inject_app_script(content, kBridgeScript);
  g_signal_connect(content, "script-message-with-reply-received::talvoCommand", G_CALLBACK(on_call), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);
}

void PageBridge::close() {
  closed_ = true;
  worker_.close();
  for (auto& [id, reply] : waiting_) webkit_script_message_reply_unref(reply);
  waiting_.clear();
}

gboolean PageBridge::on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  const char* page = bridge->closed_ ? nullptr : webkit_web_view_get_uri(bridge->view_);
  if (!page || !is_app_uri(page)) {
    webkit_script_message_reply_return_error_message(reply, "not allowed");
    return TRUE;
  }

  std::uint64_t id = bridge->next_id_++;
  bridge->waiting_.emplace(id, webkit_script_message_reply_ref(reply));
  std::optional<Call> call = read_message(message);
  if (!call) {
    bridge->answer(id, encode_reply(failure(kMalformedCall)));
    return TRUE;
  }
  bridge->worker_.post([bridge, id, name = std::move(call->name), args = std::move(call->args)] {
    Reply result;
    try {
      result = dispatch(name, args, bridge->app_, bridge->procs_);
    } catch (const std::exception& e) {
      result = failure(e.what());  // a fault in one command must not end the host
    }
    g_idle_add(on_outcome, new Outcome{bridge, id, encode_reply(result)});
  });
  return TRUE;
}

gboolean PageBridge::on_outcome(gpointer data) {
  auto* outcome = static_cast<Outcome*>(data);
  outcome->bridge->answer(outcome->id, outcome->text);
  delete outcome;
  return G_SOURCE_REMOVE;
}

void PageBridge::answer(std::uint64_t id, const std::string& text) {
  auto found = waiting_.find(id);
  if (found == waiting_.end()) return;  // closed meanwhile
  WebKitScriptMessageReply* reply = found->second;
  waiting_.erase(found);
  JSCValue* value = jsc_value_new_string(js_, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply);
}

}  // namespace talvo::shell
