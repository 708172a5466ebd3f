#include "quit_prompt.h"

#include "procs.h"

namespace talvo::shell {

struct QuitPrompt::Call {
  QuitPrompt* prompt;
  std::uint64_t id;
};

QuitPrompt::QuitPrompt(Procs& procs)
    : closing_({
          .running_roles = [procs = &procs] { return running_roles(*procs); },
          .run_on_page = [this](const std::string& body, std::uint64_t id) { call_page(body, id); },
          .start_timer = [this](std::chrono::milliseconds limit) {
            timer_ = g_timeout_add(static_cast<guint>(limit.count()), on_time_up, this);
          },
          .stop_waiting = [this] { stop_waiting(); },
          // Destroying the window ends every child (the window-destroyed rule).
          .destroy_window = [this] { if (window_) gtk_widget_destroy(window_); },
      }) {}

QuitPrompt::~QuitPrompt() { stop_waiting(); }

void QuitPrompt::install(GtkWidget* window, WebKitWebView* view) {
  window_ = window;
  view_ = view;
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);
}

// TRUE keeps the window: the page is being asked, or already was.
gboolean QuitPrompt::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  return static_cast<QuitPrompt*>(data)->closing_.close_requested() ? FALSE : TRUE;
}

// The window went another way (the page or an automation client closed it): nothing left to ask.
void QuitPrompt::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<QuitPrompt*>(data);
  self->stop_waiting();
  self->window_ = nullptr;
  self->view_ = nullptr;
}

// The script goes in as text, with no arguments (the host makes no JavaScript value).
void QuitPrompt::call_page(const std::string& body, std::uint64_t id) {
  if (!view_) return;
  if (!pending_) pending_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, nullptr, nullptr, nullptr, pending_, on_answer,
                                                 new Call{this, id});
}

void QuitPrompt::on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  const auto* call = static_cast<Call*>(data);
  bool cancelled = false;
  const auto text = answer_text(view, result, cancelled);
  // Cancelled: the question is over, or the window is gone, and the prompt may be too.
  if (!cancelled) call->prompt->closing_.page_answered(call->id, text);
  delete call;
}

gboolean QuitPrompt::on_time_up(gpointer data) {
  auto* self = static_cast<QuitPrompt*>(data);
  self->timer_ = 0;
  self->closing_.time_up();
  return G_SOURCE_REMOVE;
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

void QuitPrompt::stop_waiting() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  if (pending_) {
    g_cancellable_cancel(pending_);
    g_clear_object(&pending_);
  }
}

}  // namespace talvo::shell
