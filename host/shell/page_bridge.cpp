/*
 * Carries command calls from the page to the broker and the broker's replies back to the page. The
 * injected script sends each call as JSON text; on_call checks which page is loaded, then submits
 * the text with a ScriptReply that keeps WebKit's reply object alive. The broker's callback
 * schedules on_finished, which drains the broker from the main loop. After close() new calls are
 * refused.
 */
#include "page_bridge.h"

#include <string>

#include "app_origin.h"
#include "app_script.h"

namespace talvo::shell {
namespace {

// The script below and the signal detail in install() spell this name out too: all three must
// agree or calls never arrive.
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

// A script message's reply, held until the broker answers it.
class ScriptReply : public Responder {
 public:
  // Takes its own reference, because on_call returns before the answer exists; `js` is only
  // borrowed and must outlive any call to answer().
  ScriptReply(JSCContext* js, WebKitScriptMessageReply* reply) : js_(js), reply_(webkit_script_message_reply_ref(reply)) {}
  ~ScriptReply() override { webkit_script_message_reply_unref(reply_); }
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void answer(const std::string& reply) override {
    JSCValue* value = jsc_value_new_string(js_, reply.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  JSCContext* js_;
  WebKitScriptMessageReply* reply_;
};

// The message's text; a message that is not a string reads as empty, which the broker refuses.
std::string message_text(JSCValue* message) {
  // Checked first because jsc_value_to_string would also convert numbers and objects to text.
  if (!jsc_value_is_string(message)) return {};
  char* text = jsc_value_to_string(message);
  std::string copy = text;
  g_free(text);
  return copy;
}

}  // namespace

PageBridge::PageBridge(AppContext& app, Procs& procs)
    : broker_(command_table(), app, procs, [this] { g_idle_add(on_finished, this); }) {}

// The broker is closed while js_ still exists, since replies build their values in that context.
PageBridge::~PageBridge() {
  close();
  g_clear_object(&js_);
}

void PageBridge::install(WebKitWebView* view) {
  view_ = view;
  js_ = jsc_context_new();
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  inject_app_script(content, kBridgeScript);
  // Connected before the handler is registered, so no message can arrive without a listener.
  g_signal_connect(content, "script-message-with-reply-received::talvoCommand", G_CALLBACK(on_call), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);
}

void PageBridge::close() {
  closed_ = true;
  broker_.close();
}

gboolean PageBridge::on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  // Once closed, view_ is no longer touched; a view without an address is refused as well.
  const char* page = bridge->closed_ ? nullptr : webkit_web_view_get_uri(bridge->view_);
  if (!page || !is_app_uri(page)) {
    webkit_script_message_reply_return_error_message(reply, "not allowed");
    return TRUE;
  }
  bridge->broker_.submit(message_text(message), std::make_unique<ScriptReply>(bridge->js_, reply));
  return TRUE;
}

gboolean PageBridge::on_finished(gpointer self) {
  static_cast<PageBridge*>(self)->broker_.drain();
  return G_SOURCE_REMOVE;
}

}  // namespace talvo::shell
