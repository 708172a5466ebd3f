// A stand-in host: launches one long-running child through the registry, prints its process id
// and waits to be killed. Arguments: the data directory, then the child's program and arguments.
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/paths.h"
#include "procs.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  talvo::AppContext app;
  app.data_dir = talvo::platform::path_from_utf8(argv[1]);
  talvo::platform::Command command{talvo::platform::path_from_utf8(argv[2]), {argv + 3, argv + argc}, std::nullopt};
  auto child = talvo::spawn_logged(app, command, "node");
  if (!child) {
    std::fprintf(stderr, "%s\n", child.error().c_str());
    return 1;
  }
  std::printf("%lu\n", child->process_id());
  std::fflush(stdout);
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}
