#pragma once
// The platform's file chooser, behind the window's shell (GTK's native chooser here; a Windows shell
// brings its own). The commands choose_file and save_file ask it, one at a time.
#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace talvo {

struct FileChoice {
  enum class Mode { open, save };
  Mode mode = Mode::open;
  std::string title;
  std::string suggested_name;  // save: the name the chooser proposes
};

class FileChooser {
 public:
  using Done = std::function<void(std::optional<std::filesystem::path>)>;

  virtual ~FileChooser() = default;

  // Any thread. Shows the chooser on the window's UI thread, which it never blocks; `done` runs once
  // with the chosen file, or none when the user cancelled or the window closed.
  virtual void show(const FileChoice& choice, Done done) = 0;

  // One chooser at a time: claim() answers false while another is open; release() once it answered.
  bool claim() { return !open_.exchange(true); }
  void release() { open_ = false; }

 private:
  std::atomic<bool> open_{false};
};

}  // namespace talvo
