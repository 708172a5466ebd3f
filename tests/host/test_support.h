#pragma once
// Small fixtures shared by the host tests: a private temporary directory, script tools, waiting.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_context.h"
#include "procs.h"

namespace talvo::test {

namespace fs = std::filesystem;

// An exact TALVO address (checksum and all), for the commands that pay to one.
inline constexpr const char* kPayoutAddress = "talvo:qqps5ygcrunz6dpmgfy4q467v4k8x75p3z8ed8dy4wetnsx8em2aclnncqrme";

struct TempDir {
  fs::path path;
  TempDir() {
    std::random_device random;
    for (;;) {  // create_directory answers false when the name is taken
      path = fs::temp_directory_path() / ("talvo-host-" + std::to_string(random()));
      if (fs::create_directory(path)) break;
    }
  }
  // Deepest entries first, for at most 5 s. Not remove_all: on Windows it spins for as long as
  // another process holds open a file whose deletion is pending, which under Wine can be forever.
  ~TempDir() {
    std::error_code ignored;
    for (int attempt = 0; attempt < 100 && fs::exists(path, ignored); ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::vector<fs::path> entries;
      for (fs::recursive_directory_iterator it(path, ignored), end; !ignored && it != end; it.increment(ignored))
        entries.push_back(it->path());
      for (auto each = entries.rbegin(); each != entries.rend(); ++each) fs::remove(*each, ignored);
      fs::remove(path, ignored);
    }
  }
};

inline std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

#ifndef _WIN32
// An executable /bin/sh script `name` in `dir`.
inline fs::path write_script(const fs::path& dir, const std::string& name, const std::string& body) {
  fs::create_directories(dir);
  auto file = dir / name;
  write_file(file, "#!/bin/sh\n" + body + "\n");
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  return file;
}
#endif

// Data directory {root}/data, tool directory {root}/bin unless given.
inline AppContext app_in(const fs::path& root, std::optional<fs::path> tools = std::nullopt) {
  AppContext app;
  app.data_dir = root / "data";
  app.tool_dir = tools ? *tools : root / "bin";
  app.public_ip_service = "http://127.0.0.1:9/ip";  // discard port: nothing answers
  app.route_probe_target = "192.0.2.1:80";
  return app;
}

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Ends every child a test left in the registry.
struct ProcsGuard {
  Procs procs;
  ~ProcsGuard() {
    for (ChildSlot* slot : {&procs.node_child, &procs.miner_child, &procs.stratum_child, &procs.pool_child})
      kill(*slot);
  }
};

}  // namespace talvo::test
