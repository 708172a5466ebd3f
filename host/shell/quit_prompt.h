#pragma once
// The window's close button while children run: asks the page whether to quit (QuitQuestion), probes
// meanwhile that the page still answers, and closes the window on its answer or when it stops answering.
// The calls and their answers are the bridge's texts (bridge/page_scripts.h); this only delivers them.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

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
  static void on_probed(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_time_up(gpointer self);
  static void on_answer(GObject* view, GAsyncResult* result, gpointer self);
  static std::optional<std::string> answer_text(GObject* view, GAsyncResult* result, bool& cancelled);
  void call_page(const std::string& body, GAsyncReadyCallback done);
  void follow(QuitQuestion::Step step);
  void probe();
  void ask();
  void close();
  void stop_waiting();

  Procs& procs_;
  QuitQuestion question_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<std::string> roles_;   // the running roles the question names
  GCancellable* pending_ = nullptr;  // the calls to the page, while the question is open
  guint timer_ = 0;                  // the last probe's time limit, while the question is open
};

}  // namespace talvo::shell
