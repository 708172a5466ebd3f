#include "main_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "answering_file_chooser.h"
#include "app_context.h"
#include "app_origin.h"
#include "asset_scheme.h"
#include "link_opener.h"
#include "native_file_chooser.h"
#include "notifications.h"
#include "page_assets.h"
#include "page_bridge.h"
#include "procs.h"
#include "window_frame.h"
#include "quit_prompt.h"

namespace talvo::shell {
namespace {

// How long closing waits for a command still running (a relay call may take minutes) before the
// process ends without it.
constexpr std::chrono::seconds kCloseGrace{3};

struct Shell {
  Shell(AppContext& app, Procs& procs, const ShellOptions& options)
      : app(app), procs(procs), options(options), bridge(app, procs), quit_prompt(procs) {
    if (!options.file_chooser_answer.empty()) answering_chooser.emplace(options.file_chooser_answer);
    app.file_chooser = answering_chooser ? static_cast<FileChooser*>(&*answering_chooser) : &file_chooser;
  }
  ~Shell() {
    app.file_chooser = nullptr;
    g_clear_object(&context);
  }

  AppContext& app;
  Procs& procs;
  ShellOptions options;
  NativeFileChooser file_chooser;
  std::optional<AnsweringFileChooser> answering_chooser;  // tests: answers instead of a person
  PageBridge bridge;
  QuitPrompt quit_prompt;
  WebKitWebContext* context = nullptr;
  WebKitWebView* view = nullptr;
};

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "talvo-desktop: %s\n", message.c_str());
  std::exit(1);
}

// The window only ever shows the app, in its main frame alone: navigations elsewhere and new windows are
// refused (the link opener has already handed plain new-window links to the system), and so is any
// document for a subframe. The page uses no frames, and one could post to the message handlers, which
// cannot tell its messages from the main frame's.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
  bool allowed = true;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    allowed = uri && is_app_uri(uri);
  } else if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // Navigation actions do not tell the frame; the response to a frame's document does.
    allowed = webkit_response_policy_decision_is_main_frame_main_resource(
        WEBKIT_RESPONSE_POLICY_DECISION(decision));
  } else {
    allowed = false;  // a new window
  }
  if (allowed) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Closing the window ends every child, in role order.
void on_destroy(GtkWidget*, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->file_chooser.close();  // a call waiting for the user answers "cancelled"
  shell->bridge.close();
  end_all_children(shell->procs);
}

// The brand mark from the page's files doubles as the window icon; without an SVG loader, the installed
// package's icon of the same mark (named after the application identifier) stands in.
void set_icon(GtkWindow* window) {
  gtk_window_set_icon_name(window, kAppIdentifier);
  std::optional<std::string> svg = read_asset("/logo.svg");
  if (!svg) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool loaded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg->data()), svg->size(), nullptr);
  loaded = gdk_pixbuf_loader_close(loader, nullptr) && loaded;
  if (loaded) gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader));
  g_object_unref(loader);
}

// The quit key asks to close the window, as its close button does: the quit question follows while
// children run.
void on_quit_key(GSimpleAction*, GVariant*, gpointer window) { gtk_window_close(GTK_WINDOW(window)); }

void install_quit_key(GtkApplication* application, GtkWidget* window) {
  GSimpleAction* quit = g_simple_action_new("quit", nullptr);
  g_signal_connect(quit, "activate", G_CALLBACK(on_quit_key), window);
  g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(quit));
  g_object_unref(quit);
  const char* keys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(application, "win.quit", keys);
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<Shell*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

// Website data (local storage holds the wallet keystore) lives under the application data directory.
WebKitWebContext* make_context(Shell& shell) {
  auto dir = data_subdir(shell.app, "webview");
  if (!dir) fatal("cannot find the application data directory: " + dir.error());
  const std::string data = (*dir / "data").string();
  const std::string cache = (*dir / "cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  register_asset_scheme(context);
  if (shell.options.automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), &shell);
  }
  return context;
}

void on_activate(GtkApplication* application, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  shell->context = make_context(*shell);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell->context,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            shell->options.automation, nullptr));
  g_object_unref(content);
  if (view) {
    // The page is a plain document with one small chart. Painted by the CPU it costs less than through
    // the GPU path, which on a machine without a GPU driver runs in software: the Mining screen cost
    // about 3% of a core composited that way against under 2% painted directly.
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  GtkWidget* window = gtk_application_window_new(application);
  if (!view || !window) fatal("cannot create the window");
  shell->view = WEBKIT_WEB_VIEW(view);

  gtk_window_set_title(GTK_WINDOW(window), kWindowTitle);
  set_icon(GTK_WINDOW(window));
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  GdkGeometry limits{};
  limits.min_width = kWindowMinWidth;
  limits.min_height = kWindowMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(window), view);

  install_link_opener(shell->view);
  shell->file_chooser.set_window(GTK_WINDOW(window));
  install_notifications(shell->context, shell->view, shell->options.notification_record);
  shell->bridge.install(shell->view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), shell);
  // The close button asks the page first while children run.
  shell->quit_prompt.install(window, shell->view);
  install_quit_key(application, window);
  // The page (window.close()) or an automation client asks the view to close: the window goes with it.
  // Tied to the window's life, so that a late request never destroys a window already gone.
  g_signal_connect_object(view, "close", G_CALLBACK(gtk_widget_destroy), window, G_CONNECT_SWAPPED);

  webkit_web_view_load_uri(shell->view, kStartPage);
  gtk_widget_show_all(window);
}

}  // namespace

int run_main_window(AppContext& app, Procs& procs, const ShellOptions& options) {
  Shell shell(app, procs, options);
  // Not unique: a second copy of the app starts on its own instead of handing over to the first.
  GtkApplication* application = gtk_application_new(kAppIdentifier, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), &shell);
  int status = g_application_run(G_APPLICATION(application), 0, nullptr);
  g_object_unref(application);
  // The children are already ended; a command still running must not hold the exit, nor outlive the
  // state it works on.
  if (!shell.bridge.join(kCloseGrace)) std::_Exit(status);
  return status;
}

}  // namespace talvo::shell
