// A stand-in host: launches one long-running child through the registry, prints its process id
// and waits to be killed. Argument: the data directory.
#include <unistd.h>

#include <cstdio>

#include "procs.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  talvo::AppContext app;
  app.data_dir = argv[1];
  auto child = talvo::spawn_logged(app, {"/bin/sleep", {"60"}, std::nullopt}, "node");
  if (!child) {
    std::fprintf(stderr, "%s\n", child.error().c_str());
    return 1;
  }
  std::printf("%ld\n", child->id());
  std::fflush(stdout);
  for (;;) pause();
}
