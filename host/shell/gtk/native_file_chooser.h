#pragma once
// The file chooser of the GTK shell: GtkFileChooserNative (the desktop's portal where there is one),
// shown on the UI thread over the window.
#include <gtk/gtk.h>

#include "file_chooser.h"

namespace talvo::shell {

class NativeFileChooser final : public FileChooser {
 public:
  NativeFileChooser() = default;
  NativeFileChooser(const NativeFileChooser&) = delete;
  NativeFileChooser& operator=(const NativeFileChooser&) = delete;

  // UI thread: the window the chooser belongs to.
  void set_window(GtkWindow* window) { window_ = window; }

  // UI thread, as the window goes: a chooser still open is closed and answers none; later ones too.
  void close();

  void show(const FileChoice& choice, Done done) override;

 private:
  struct Request;
  static gboolean on_idle(gpointer data);
  static void on_response(GtkNativeDialog* dialog, gint response, gpointer data);
  void open(const FileChoice& choice, Done done);
  void finish(std::optional<std::filesystem::path> path);

  GtkWindow* window_ = nullptr;          // UI thread only
  GtkFileChooserNative* dialog_ = nullptr;  // the open chooser
  Done done_;                             // its answer's way back
};

}  // namespace talvo::shell
