#pragma once
// choose_file and save_file: the platform's file chooser for the page. The chooser is claimed on the
// process lane (a second call while one is open is refused at once) and waited for on the dialog lane,
// so no other lane ever waits for the user.
#include <string>

#include "answers.h"
#include "result.h"

namespace talvo {

struct AppContext;
class FileChooser;

// The window's chooser, claimed for one call; fails when the window has none or another is open.
Result<FileChooser*> claim_file_chooser(const AppContext& app);

// Waits for the user's choice of an existing file in the claimed `chooser` and releases it: the chosen
// path, or kChooserCancelled.
std::string choose_file(FileChooser& chooser, const std::string& title);

// Asks where to save through the claimed `chooser` (proposing `name`), releases it and writes `text`
// there: the path written, or kChooserCancelled. Fails with the system's text when the file cannot be
// written. The page never names the path: only the user's answer does.
Result<std::string> save_file(FileChooser& chooser, const std::string& title, const std::string& name,
                              const std::string& text);

}  // namespace talvo
