/*
 * Gets a path from the user through the window's file chooser and returns it as UTF-8 text,
 * writing the file first when saving. Each use has two parts: claim_file_chooser takes the chooser
 * or refuses, then choose_file or save_file blocks in ask until the user answers. Leaving ask
 * gives the claim back, so every further use needs a new claim.
 */
#include "commands/file_commands.h"

#include <future>
#include <memory>
#include <optional>

#include "app_context.h"
#include "file_chooser.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace talvo {
namespace {

// Shows `choice` and waits for the answer; the chooser is free again once it answered.
std::optional<std::filesystem::path> ask(FileChooser& chooser, const FileChoice& choice) {
  // Releasing in a destructor returns the claim even when show or get throws; otherwise every
  // later claim would be refused.
  struct Release {
    FileChooser& chooser;
    ~Release() { chooser.release(); }
  } release{chooser};
  // Shared ownership lets the callback keep the promise alive by itself, and a lambda holding the
  // promise by value could not be copied.
  auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto chosen = answer->get_future();
  chooser.show(choice, [answer](std::optional<std::filesystem::path> path) { answer->set_value(std::move(path)); });
  return chosen.get();
}

}  // namespace

Result<FileChooser*> claim_file_chooser(const AppContext& app) {
  using R = Result<FileChooser*>;
  if (!app.file_chooser) return R::failure("this window has no file chooser");
  if (!app.file_chooser->claim()) return R::failure("a file chooser is already open: finish with it first");
  return app.file_chooser;
}

std::string choose_file(FileChooser& chooser, const std::string& title) {
  auto path = ask(chooser, {FileChoice::Mode::open, title, {}});
  return path ? platform::path_to_utf8(*path) : kChooserCancelled;
}

Result<std::string> save_file(FileChooser& chooser, const std::string& title, const std::string& name,
                              const std::string& text) {
  using R = Result<std::string>;
  auto path = ask(chooser, {FileChoice::Mode::save, title, name});
  if (!path) return std::string(kChooserCancelled);
  // ask has already released the chooser here, so a slow write does not keep it claimed.
  auto written = platform::write_file(*path, text);
  if (!written) return R::failure("could not write " + platform::path_to_utf8(*path) + ": " + written.error());
  return platform::path_to_utf8(*path);
}

}  // namespace talvo
