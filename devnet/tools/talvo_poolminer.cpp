// Stand-in for a pool miner of another maker (lolMiner, BzMiner, SRBMiner or one the user names), so
// the pool path can be tried without third-party software. It reaches no pool: it reads the pool URL
// and user from its arguments and prints the speed lines a real engine prints.
// Knobs: TALVO_POOLMINER_STEP_MS (pace, default 1000); TALVO_POOLMINER_ARGS_FILE (when set, the
// argument list is written there as a JSON array of texts before anything else, for tests).
// A pool on a host under ".invalid" is never reached: error lines and speed lines, no shares, as a real
// engine hashes on while it retries.
#include "devnet_tool.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The value after any of `flags` ("--pool URL" or "--pool=URL"), or empty.
std::string option(const std::vector<std::string>& args, std::initializer_list<std::string_view> flags) {
  for (size_t i = 0; i < args.size(); ++i)
    for (const auto flag : flags) {
      if (args[i] == flag && i + 1 < args.size()) return args[i + 1];
      if (args[i].starts_with(std::string{flag} + "=")) return args[i].substr(flag.size() + 1);
    }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  devnet::prepare_process();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (const char* record = std::getenv("TALVO_POOLMINER_ARGS_FILE"); record && *record)
    std::ofstream(record) << nlohmann::json(args).dump() << '\n';

  devnet::info("POOL", "talvo-poolminer version " + std::string{devnet::version} + " (devnet stand-in for a pool miner)");
  const std::string url = option(args, {"--pool", "-p", "-o", "--url"});
  const std::string user = option(args, {"--user", "-w", "--wallet", "-u"});
  if (url.empty()) {
    devnet::error("POOL", "no pool given: pass --pool URL (or -p, -o, --url)");
    return 1;
  }
  devnet::info("POOL", "Connecting to " + url);
  const bool unreachable = url.find(".invalid") != std::string::npos;
  if (!unreachable) {
    devnet::info("POOL", "Connected to " + url);
    devnet::info("POOL", "Authorized as " + (user.empty() ? std::string{"(no user)"} : user));
  }

  const long step_ms = devnet::knob("TALVO_POOLMINER_STEP_MS", 1000);
  const double base_rate = devnet::random_between(0.9e9, 1.4e9);
  for (unsigned step = 0;; ++step) {
    devnet::pause_ms(step_ms);
    const std::string speed = "GPU0: Total Speed: " + devnet::format_rate(base_rate * devnet::random_between(0.95, 1.05));
    if (!unreachable) {
      devnet::info("POOL", speed + ", accepted " + std::to_string(step) + ", rejected 0");
      continue;
    }
    if (step % 5 == 0) devnet::error("POOL", "Connection to " + url + " failed: cannot resolve host, retrying in 5 s");
    devnet::info("POOL", speed);
  }
}
