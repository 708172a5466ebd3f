#include "file_dialog_chooser.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <utility>

#include "platform/windows/win_text.h"

namespace talvo::shell::windows {

using Microsoft::WRL::ComPtr;

void FileDialogChooser::set_window(HWND window, UINT message) {
  std::lock_guard lock(mutex_);
  window_ = window;
  message_ = message;
  if (!pending_.empty()) PostMessageW(window_, message_, 0, 0);  // asked before the window was there
}

void FileDialogChooser::show(const FileChoice& choice, Done done) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      pending_.push_back({choice, std::move(done)});
      if (window_) PostMessageW(window_, message_, 0, 0);
      return;
    }
  }
  done(std::nullopt);
}

void FileDialogChooser::run_pending() {
  // A message posted while a dialog is open arrives inside its loop: the loop below takes that request.
  while (!open_) {
    Request request;
    HWND owner = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (closed_ || pending_.empty()) return;
      request = std::move(pending_.front());
      pending_.pop_front();
      owner = window_;
    }
    auto path = ask(request.choice, owner);
    bool closed = false;
    {
      std::lock_guard lock(mutex_);
      closed = closed_;
    }
    request.done(closed ? std::nullopt : std::move(path));
  }
}

std::optional<std::filesystem::path> FileDialogChooser::ask(const FileChoice& choice, HWND owner) {
  const bool save = choice.mode == FileChoice::Mode::save;
  ComPtr<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(save ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog))))
    return std::nullopt;
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  // A path the host can open, and the process's working folder left alone.
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST;
  options |= save ? FOS_OVERWRITEPROMPT : FOS_FILEMUSTEXIST;
  dialog->SetOptions(options);
  dialog->SetTitle(platform::wide_from_utf8(choice.title).value_or(L"").c_str());
  if (save) dialog->SetFileName(platform::wide_from_utf8(choice.suggested_name).value_or(L"").c_str());
  // It opens in the user's documents folder, never the program's working folder.
  ComPtr<IShellItem> documents;
  if (SUCCEEDED(SHGetKnownFolderItem(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, IID_PPV_ARGS(&documents))))
    dialog->SetFolder(documents.Get());

  open_ = dialog.Get();
  const HRESULT shown = dialog->Show(owner);  // modal: returns once the user answered or close() closed it
  open_ = nullptr;
  if (FAILED(shown)) return std::nullopt;
  ComPtr<IShellItem> item;
  LPWSTR name = nullptr;
  if (FAILED(dialog->GetResult(&item)) || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &name))) return std::nullopt;
  std::filesystem::path path(name);
  CoTaskMemFree(name);
  return path;
}

void FileDialogChooser::close() {
  std::deque<Request> unanswered;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    window_ = nullptr;
    unanswered.swap(pending_);
  }
  if (open_) open_->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));  // run_pending answers it none
  for (auto& request : unanswered) request.done(std::nullopt);
}

}  // namespace talvo::shell::windows
