#pragma once
// The WebKit glue of the command bridge: `__HOST__.core.invoke(name, args)` in the app's main frame,
// posted as a script message, fed to the call broker and answered back on the main thread.
#include <webkit2/webkit2.h>

#include <chrono>

#include "bridge/call_broker.h"

namespace talvo::shell {

class PageBridge {
 public:
  PageBridge(AppContext& app, Procs& procs);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Injects the bridge object into `view`'s pages and starts answering calls from the app's origin.
  void install(WebKitWebView* view);

  // Stops answering: calls still queued are dropped and their promises left to the closing page.
  void close();

  // After the main loop: see CallBroker::join.
  bool join(std::chrono::milliseconds grace) { return broker_.join(grace); }

 private:
  static gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                          gpointer self);
  static gboolean on_finished(gpointer self);

  WebKitWebView* view_ = nullptr;
  bool closed_ = false;
  CallBroker broker_;
};

}  // namespace talvo::shell
