#pragma once
// The file chooser of the Windows shell: the system's IFileOpenDialog / IFileSaveDialog, modal over the
// window and shown on its UI thread (whose messages keep flowing inside the dialog's own loop).
#include <windows.h>
#include <shobjidl.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>

#include "file_chooser.h"

namespace talvo::shell::windows {

class FileDialogChooser final : public FileChooser {
 public:
  FileDialogChooser() = default;
  FileDialogChooser(const FileDialogChooser&) = delete;
  FileDialogChooser& operator=(const FileDialogChooser&) = delete;

  // UI thread, once the window exists: the window the dialogs belong to, and the message `show` posts
  // to it so that its thread calls run_pending().
  void set_window(HWND window, UINT message);

  // Any thread: queued for the UI thread; answers none at once once the window is closing.
  void show(const FileChoice& choice, Done done) override;

  // UI thread, on the posted message: shows the queued choosers, one after the other.
  void run_pending();

  // UI thread, as the window goes: the open dialog is closed and answers none; queued and later ones too.
  void close();

 private:
  struct Request {
    FileChoice choice;
    Done done;
  };
  std::optional<std::filesystem::path> ask(const FileChoice& choice, HWND owner);

  std::mutex mutex_;
  std::deque<Request> pending_;  // guarded by mutex_, as are the three below
  bool closed_ = false;
  HWND window_ = nullptr;
  UINT message_ = 0;
  IFileDialog* open_ = nullptr;  // UI thread only: the dialog being shown
};

}  // namespace talvo::shell::windows
