#include "quit_prompt.h"

#include <nlohmann/json.hpp>
#include <string>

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
  auto running = running_roles(self->procs_);
  switch (self->question_.close_requested(running)) {
    case QuitQuestion::Step::close:
      return FALSE;
    case QuitQuestion::Step::ask:
      self->ask(running);
      return TRUE;
    case QuitQuestion::Step::ignore:
      return TRUE;
  }
  return FALSE;
}

// The window went another way (the page or an automation client closed it): nothing left to ask.
void QuitPrompt::on_destroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<QuitPrompt*>(data);
  self->stop_waiting();
  self->window_ = nullptr;
  self->view_ = nullptr;
}

void QuitPrompt::ask(const std::vector<std::string>& roles) {
  // WebKit passes no arrays as arguments: the names travel as JSON text.
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "roles", g_variant_new_string(nlohmann::json(roles).dump().c_str()));
  // A missing function throws, and so closes the window like any other failure.
  const std::string body = std::string("return await globalThis.") + kAskQuitFunction + "(JSON.parse(roles));";
  pending_ = g_cancellable_new();
  webkit_web_view_call_async_javascript_function(view_, body.c_str(), -1, g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, pending_, on_answer, this);
  timer_ = g_timeout_add(std::chrono::duration_cast<std::chrono::milliseconds>(kQuitAnswerLimit).count(), on_time_up,
                         this);
}

void QuitPrompt::on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  std::optional<bool> answer;
  if (value && jsc_value_is_boolean(value)) answer = jsc_value_to_boolean(value);
  g_clear_error(&error);
  g_clear_object(&value);
  if (cancelled) return;  // the time ran out first, or the window is gone: `data` may be too
  static_cast<QuitPrompt*>(data)->settle(answer);
}

gboolean QuitPrompt::on_time_up(gpointer data) {
  auto* self = static_cast<QuitPrompt*>(data);
  self->timer_ = 0;
  self->settle(std::nullopt);
  return G_SOURCE_REMOVE;
}

void QuitPrompt::settle(std::optional<bool> answer) {
  stop_waiting();
  // Destroying the window ends every child (the window-destroyed rule).
  if (question_.answered(answer) && window_) gtk_widget_destroy(window_);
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
