#include "page_bridge.h"

#include <string>

#include "app_origin.h"
#include "app_script.h"
#include "bridge/page_scripts.h"

namespace talvo::shell {
namespace {

// A script message's reply, held until the broker answers it.
class ScriptReply : public Responder {
 public:
  explicit ScriptReply(WebKitScriptMessageReply* reply) : reply_(webkit_script_message_reply_ref(reply)) {}
  ~ScriptReply() override { webkit_script_message_reply_unref(reply_); }
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  // Every reply is one JSON text (call_message.h), sent as the text of WebKit's error reply: a plain
  // string, so that the host makes no JavaScript value of its own. A reply value needs a JavaScript
  // context in this process; WebKit enters the strings of such a context into its own string table, that
  // context's collector frees them without taking them out, and a later reply frees them again (the
  // host's "Alloc bit not set" crash). The page still gets a rejection as the plain failure string;
  // "not allowed" (not JSON) is the shell's own refusal.
  void answer(const std::string& reply) override { webkit_script_message_reply_return_error_message(reply_, reply.c_str()); }

 private:
  WebKitScriptMessageReply* reply_;
};

// The message's text; a message that is not a string reads as empty, which the broker refuses.
std::string message_text(JSCValue* message) {
  if (!jsc_value_is_string(message)) return {};
  char* text = jsc_value_to_string(message);
  std::string copy = text;
  g_free(text);
  return copy;
}

}  // namespace

PageBridge::PageBridge(AppContext& app, Procs& procs)
    // At the main loop's default priority, beside input and WebKit's messages: an idle source (g_idle_add)
    // came after every relayout and repaint, which under load held a Stop's answer for tens of ms.
    : broker_(command_table(), app, procs, [this] { g_idle_add_full(G_PRIORITY_DEFAULT, on_finished, this, nullptr); }) {}

PageBridge::~PageBridge() { close(); }

void PageBridge::install(WebKitWebView* view) {
  view_ = view;
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  inject_app_script(content, command_bridge_script(kWebKitPost).c_str());
  const std::string signal = std::string("script-message-with-reply-received::") + kCommandChannel;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_call), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kCommandChannel, nullptr);
}

void PageBridge::close() {
  closed_ = true;
  broker_.close();
}

gboolean PageBridge::on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self) {
  auto* bridge = static_cast<PageBridge*>(self);
  const char* page = bridge->closed_ ? nullptr : webkit_web_view_get_uri(bridge->view_);
  if (!page || !is_app_uri(page)) {
    webkit_script_message_reply_return_error_message(reply, "not allowed");
    return TRUE;
  }
  bridge->broker_.submit(message_text(message), std::make_unique<ScriptReply>(reply));
  return TRUE;
}

gboolean PageBridge::on_finished(gpointer self) {
  static_cast<PageBridge*>(self)->broker_.drain();
  return G_SOURCE_REMOVE;
}

}  // namespace talvo::shell
