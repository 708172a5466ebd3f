#include "quit_prompt.h"

#include <string>

#include "bridge/page_scripts.h"
#include "procs.h"

namespace talvo::shell {

QuitPrompt::~QuitPrompt() { stop_waiting(); }

void QuitPrompt::install(GtkWidget* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
}

// TRUE keeps the window: the page is being asked, or already was.
gboolean QuitPrompt::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<QuitPrompt*>(data);
  self->roles_ = running_roles(self->procs_);
  const auto step = self->question_.close_requested(self->roles_);
  if (step == QuitQuestion::Step::close) return FALSE;
  if (step == QuitQuestion::Step::probe) {
    self->pending_ = g_cancellable_new();
    self->probe();
  }
  return TRUE;
}

// The window went another way (the page or an automation client closed it): nothing left to ask.
void QuitPrompt::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<QuitPrompt*>(data);
  self->stop_waiting();
  self->window_ = nullptr;
  self->view_ = nullptr;
}

void QuitPrompt::follow(QuitQuestion::Step step) {
  switch (step) {
    case QuitQuestion::Step::close:
      close();
      break;
    case QuitQuestion::Step::probe:
      probe();
      break;
    case QuitQuestion::Step::ask:
      ask();
      break;
    case QuitQuestion::Step::wait:
      break;
  }
}

// The page may stop answering: a probe that no answer follows within the limit closes the window.
void QuitPrompt::probe() {
  call_page(quit_probe_script(), on_probed);
  timer_ = g_timeout_add(std::chrono::duration_cast<std::chrono::milliseconds>(kPageAliveLimit).count(), on_time_up,
                         this);
}

void QuitPrompt::on_probed(GObject* view, GAsyncResult* result, gpointer data) {
  bool cancelled = false;
  const auto type = answer_text(view, result, cancelled);
  if (cancelled) return;  // the question is over, or the window is gone: `data` may be too
  static_cast<QuitPrompt*>(data)->follow(static_cast<QuitPrompt*>(data)->question_.probed(type));
}

gboolean QuitPrompt::on_time_up(gpointer data) {
  auto* self = static_cast<QuitPrompt*>(data);
  self->timer_ = 0;
  self->follow(self->question_.time_up());
  return G_SOURCE_REMOVE;
}

// The user's decision has no time limit: the probes go on meanwhile and close a page that stops answering.
void QuitPrompt::ask() { call_page(ask_quit_script(roles_), on_answer); }

void QuitPrompt::on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  bool cancelled = false;
  const auto text = answer_text(view, result, cancelled);
  if (cancelled) return;  // the page stopped answering probes first, or the window is gone: `data` may be too
  auto* self = static_cast<QuitPrompt*>(data);
  if (self->question_.answered(quit_answer(text)))
    self->close();
  else
    self->stop_waiting();
}

// The script goes in as text, with no arguments (the host makes no JavaScript value).
void QuitPrompt::call_page(const std::string& body, GAsyncReadyCallback done) {
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr, nullptr, pending_, done,
                                                 this);
}

// The call's answer when it is text; none when it failed or answered anything else.
std::optional<std::string> QuitPrompt::answer_text(GObject* view, GAsyncResult* result, bool& cancelled) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  std::optional<std::string> text;
  if (value && jsc_value_is_string(value)) {
    char* copy = jsc_value_to_string(value);
    text = copy;
    g_free(copy);
  }
  g_clear_error(&error);
  g_clear_object(&value);
  return text;
}

// Destroying the window ends every child (the window-destroyed rule).
void QuitPrompt::close() {
  stop_waiting();
  if (window_) gtk_widget_destroy(window_);
}

void QuitPrompt::stop_waiting() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  if (pending_) {
    g_cancellable_cancel(pending_);
    g_clear_object(&pending_);
  }
}

}  // namespace talvo::shell
