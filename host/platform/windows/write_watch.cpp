/*
 * Runs one thread that sleeps until a watched folder changes, calls the callback, then pauses for
 * the spacing. The stop event ends both the sleep and the pause; the destructor sets it and joins
 * the thread before State closes the handle.
 */
#include "platform/write_watch.h"

#include <windows.h>

#include <thread>

namespace talvo::platform {

struct WriteWatch::State {
  // Manual reset: once set it stays signalled, so the thread sees it at whichever wait it reaches
  // next.
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread thread;
  ~State() {
    if (stop) CloseHandle(stop);
  }
};

WriteWatch::WriteWatch(std::vector<std::filesystem::path> dirs, std::chrono::milliseconds spacing,
                       std::function<void()> written)
    : state_(std::make_unique<State>()) {
  if (!state_->stop) return;  // no notices: the keeper keeps its own pace
  state_->thread = std::thread([state = state_.get(), dirs = std::move(dirs), spacing, written = std::move(written)] {
    constexpr DWORD kLookForFoldersMs = 1000;
    constexpr DWORD kChanges = FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_FILE_NAME;
    std::vector<HANDLE> notices(dirs.size(), INVALID_HANDLE_VALUE);
    for (;;) {
      std::vector<HANDLE> waits{state->stop};
      for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (notices[i] == INVALID_HANDLE_VALUE) notices[i] = FindFirstChangeNotificationW(dirs[i].c_str(), FALSE, kChanges);
        if (notices[i] != INVALID_HANDLE_VALUE) waits.push_back(notices[i]);
      }
      // While a folder still lacks a notice, the wait ends after 1000 ms so that opening it is
      // tried again.
      const bool all = waits.size() == dirs.size() + 1;
      const DWORD woken =
          WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, all ? INFINITE : kLookForFoldersMs);
      if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) break;
      if (woken == WAIT_TIMEOUT) continue;
      // Index 0 is the stop event, so this is a folder's notice. It is rearmed before the
      // callback, so that a change during the call or the pause wakes the next wait.
      FindNextChangeNotification(waits[woken - WAIT_OBJECT_0]);
      written();
      // Writes until the next call fold into one: a flood costs one call per spacing.
      if (WaitForSingleObject(state->stop, static_cast<DWORD>(spacing.count())) == WAIT_OBJECT_0) break;
    }
    for (HANDLE notice : notices)
      if (notice != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notice);
  });
}

WriteWatch::~WriteWatch() {
  if (!state_->thread.joinable()) return;
  SetEvent(state_->stop);
  state_->thread.join();
}

}  // namespace talvo::platform
