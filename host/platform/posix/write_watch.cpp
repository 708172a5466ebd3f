#include "platform/write_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace talvo::platform {

struct WriteWatch::State {
  int changes = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  int stop = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  std::thread thread;
  ~State() {
    if (changes >= 0) close(changes);
    if (stop >= 0) close(stop);
  }
};

namespace {

// Waits for a change (none with `changes` -1) or the stop; false once stopped. `ms` < 0: no time limit.
bool wait_for(int stop, int changes, int ms) {
  pollfd watch[2] = {{stop, POLLIN, 0}, {changes, POLLIN, 0}};
  while (poll(watch, 2, ms) < 0 && errno == EINTR) {
  }
  return !(watch[0].revents & POLLIN);
}

void drain(int fd) {
  alignas(inotify_event) char buffer[4096];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

WriteWatch::WriteWatch(std::vector<std::filesystem::path> dirs, std::chrono::milliseconds spacing,
                       std::function<void()> written)
    : state_(std::make_unique<State>()) {
  if (state_->changes < 0 || state_->stop < 0) return;  // no notices: the keeper keeps its own pace
  state_->thread = std::thread([state = state_.get(), dirs = std::move(dirs), spacing, written = std::move(written)] {
    constexpr int kLookForFoldersMs = 1000;
    std::vector<bool> watched(dirs.size(), false);
    for (;;) {
      bool all = true;
      for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (!watched[i])
          watched[i] = inotify_add_watch(state->changes, dirs[i].c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO) >= 0;
        all = all && watched[i];
      }
      if (!wait_for(state->stop, state->changes, all ? -1 : kLookForFoldersMs)) return;
      drain(state->changes);
      written();
      // Writes until the next call fold into one: a flood costs one call per spacing.
      if (!wait_for(state->stop, -1, static_cast<int>(spacing.count()))) return;
    }
  });
}

WriteWatch::~WriteWatch() {
  if (!state_->thread.joinable()) return;
  const std::uint64_t one = 1;
  while (write(state_->stop, &one, sizeof one) < 0 && errno == EINTR) {
  }
  state_->thread.join();
}

}  // namespace talvo::platform
