#pragma once
// The window's close button while children run: the close sequence (bridge/close_sequence.h) decides;
// this delivers its calls to the page, their answers back, its time limit and the window's end.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/close_sequence.h"

namespace talvo {
struct Procs;
}

namespace talvo::shell {

class QuitPrompt {
 public:
  explicit QuitPrompt(Procs& procs);
  ~QuitPrompt();
  QuitPrompt(const QuitPrompt&) = delete;
  QuitPrompt& operator=(const QuitPrompt&) = delete;

  // Takes over `window`'s close requests; `view` shows the page that is asked.
  void install(GtkWidget* window, WebKitWebView* view);

 private:
  struct Call;  // one call on the page, waiting for its answer

  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_answer(GObject* view, GAsyncResult* result, gpointer call);
  static gboolean on_time_up(gpointer self);
  static std::optional<std::string> answer_text(GObject* view, GAsyncResult* result, bool& cancelled);
  void call_page(const std::string& body, std::uint64_t id);
  void stop_waiting();

  CloseSequence closing_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GCancellable* pending_ = nullptr;  // the calls to the page, while the question is open
  guint timer_ = 0;                  // the last probe's time limit, while the question is open
};

}  // namespace talvo::shell
