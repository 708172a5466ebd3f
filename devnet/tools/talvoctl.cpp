// Stand-in for the node's RPC client: `talvoctl [-s HOST:PORT] COMMAND` asks the node and prints its
// answer as indented JSON. Knob: TALVOCTL_HANG=1 makes it hang forever, like a client stuck on a
// node that accepts but never answers.
#include "devnet_tool.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>

using nlohmann::json;

int main(int argc, char** argv) {
  devnet::prepare_process();
  if (devnet::knob("TALVOCTL_HANG", 0) == 1)
    for (;;) devnet::pause_ms(60'000);

  static const std::map<std::string, std::string, std::less<>> paths{{"GetConnectedPeerInfo", "/peers"},
                                                                     {"GetInfo", "/info"}};
  std::string server = "127.0.0.1:22110";
  std::string command;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-s" && i + 1 < argc) {
      server = argv[++i];
    } else if (command.empty() && !arg.starts_with("-")) {
      command = arg;
    } else {
      std::fprintf(stderr, "Error: unexpected argument %s\n", argv[i]);
      return 1;
    }
  }
  const auto path = paths.find(command);
  if (path == paths.end()) {
    std::fprintf(stderr, "Error: unknown command '%s' (known: GetConnectedPeerInfo, GetInfo)\n", command.c_str());
    return 1;
  }
  const auto endpoint = devnet::parse_endpoint(server);
  if (!endpoint) {
    std::fprintf(stderr, "Error: invalid server %s\n", server.c_str());
    return 1;
  }
  const auto result = devnet::rpc_client(*endpoint)->Get(path->second);
  if (!result || result->status != 200) {
    std::fprintf(stderr, "Error: %s failed on the RPC server at %s: %s\n", command.c_str(), server.c_str(),
                 devnet::failure_text(result).c_str());
    return 1;
  }
  const json answer = devnet::parse_json(result->body);
  if (answer.is_discarded()) {
    std::fprintf(stderr, "Error: the RPC server at %s sent a malformed answer\n", server.c_str());
    return 1;
  }
  std::printf("%s\n", answer.dump(2).c_str());
  return 0;
}
