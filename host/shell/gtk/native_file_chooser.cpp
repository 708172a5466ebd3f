#include "native_file_chooser.h"

#include <memory>
#include <optional>
#include <utility>

namespace talvo::shell {

namespace {

// Where a chooser opens: the user's documents folder (XDG), else home; never the program's working folder.
const char* start_folder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
  return g_get_home_dir();
}

}  // namespace

struct NativeFileChooser::Request {
  NativeFileChooser* self;
  FileChoice choice;
  Done done;
};

void NativeFileChooser::show(const FileChoice& choice, Done done) {
  // Called from a command's lane: the toolkit is touched on the UI thread only.
  g_idle_add(on_idle, new Request{this, choice, std::move(done)});
}

gboolean NativeFileChooser::on_idle(gpointer data) {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  request->self->open(request->choice, std::move(request->done));
  return G_SOURCE_REMOVE;
}

void NativeFileChooser::open(const FileChoice& choice, Done done) {
  if (!window_ || dialog_) return done(std::nullopt);  // the window is gone (the commands allow one chooser)
  const bool save = choice.mode == FileChoice::Mode::save;
  dialog_ = gtk_file_chooser_native_new(choice.title.c_str(), window_,
                                        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                        save ? "_Save" : "_Open", "_Cancel");
  done_ = std::move(done);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog_);
  gtk_file_chooser_set_local_only(chooser, TRUE);  // the answer is a path the host can open
  gtk_file_chooser_set_current_folder(chooser, start_folder());
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, choice.suggested_name.c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_), TRUE);
  g_signal_connect(dialog_, "response", G_CALLBACK(on_response), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_));  // returns at once: the main loop keeps running
}

void NativeFileChooser::on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::optional<std::filesystem::path> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = std::filesystem::path(name);
      g_free(name);
    }
  }
  static_cast<NativeFileChooser*>(data)->finish(std::move(path));
}

void NativeFileChooser::finish(std::optional<std::filesystem::path> path) {
  if (!dialog_) return;
  GtkFileChooserNative* dialog = std::exchange(dialog_, nullptr);
  Done done = std::move(done_);
  g_signal_handlers_disconnect_by_data(dialog, this);
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  g_object_unref(dialog);
  done(std::move(path));
}

void NativeFileChooser::close() {
  window_ = nullptr;
  finish(std::nullopt);
}

}  // namespace talvo::shell
