#pragma once
// The page side of the command bridge: `__HOST__.core.invoke(name, args)` in the app's main frame,
// carried to `dispatch` on the command worker and answered back on the main thread.
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>
#include <unordered_map>

#include "command_worker.h"

namespace talvo {
struct AppContext;
struct Procs;
}  // namespace talvo

namespace talvo::shell {

class PageBridge {
 public:
  PageBridge(AppContext& app, Procs& procs, CommandWorker& worker);
  ~PageBridge();
  PageBridge(const PageBridge&) = delete;
  PageBridge& operator=(const PageBridge&) = delete;

  // Injects the bridge object into `view`'s pages and starts answering calls from the app's origin.
  void install(WebKitWebView* view);

  // Stops answering: calls still queued are dropped and their promises left to the closing page.
  void close();

 private:
  struct Outcome;
  static gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                          gpointer self);
  static gboolean on_outcome(gpointer outcome);
  void answer(std::uint64_t id, const std::string& text);

  AppContext& app_;
  Procs& procs_;
  CommandWorker& worker_;
  WebKitWebView* view_ = nullptr;
  JSCContext* js_ = nullptr;  // makes the reply values
  bool closed_ = false;
  std::uint64_t next_id_ = 0;
  // Replies waiting for their command, touched only on the main thread.
  std::unordered_map<std::uint64_t, WebKitScriptMessageReply*> waiting_;
};

}  // namespace talvo::shell
