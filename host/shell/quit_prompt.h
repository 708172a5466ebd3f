#pragma once
// The window's close button while children run: asks the page whether to quit (QuitQuestion) and
// closes the window on its answer, or when it gives none in time.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "quit_question.h"

namespace talvo {
struct Procs;
}

namespace talvo::shell {

class QuitPrompt {
 public:
  explicit QuitPrompt(Procs& procs) : procs_(procs) {}
  ~QuitPrompt();
  QuitPrompt(const QuitPrompt&) = delete;
  QuitPrompt& operator=(const QuitPrompt&) = delete;

  // Takes over `window`'s close requests; `view` shows the page that is asked.
  void install(GtkWidget* window, WebKitWebView* view);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_answer(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_time_up(gpointer self);
  void ask(const std::vector<std::string>& roles);
  void settle(std::optional<bool> answer);
  void stop_waiting();

  Procs& procs_;
  QuitQuestion question_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GCancellable* pending_ = nullptr;  // the call to the page, while it runs
  guint timer_ = 0;                  // the answer's time limit, while it runs
};

}  // namespace talvo::shell
