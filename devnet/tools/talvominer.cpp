// Stand-in for the solo GPU miner: `talvominer --rpcserver=HOST:PORT --miningaddr=talvo:...` follows
// the node's RPC service, reports a made-up hash rate once the node is synced and now and then
// submits a "found" block. It ends with an error when the node cannot be reached or goes away.
// Knobs: TALVOMINER_STEP_MS (pace, default 1000), TALVOMINER_RETRIES (connection attempts, default 3).
#include "devnet_tool.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {

// Payload characters of a talvo: address; a real miner rejects anything it cannot decode.
bool plausible_address(std::string_view address) {
  static constexpr std::string_view prefix = "talvo:";
  static constexpr std::string_view charset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  if (!address.starts_with(prefix) || address.size() == prefix.size()) return false;
  return address.substr(prefix.size()).find_first_not_of(charset) == std::string_view::npos;
}

// The node's sync state, or nullopt (with the reason) when it does not answer.
std::optional<bool> node_synced(httplib::Client& node, std::string& reason) {
  const auto result = node.Get("/info");
  const json info = result && result->status == 200 ? devnet::parse_json(result->body) : json{};
  if (!info.is_object()) {
    reason = result && result->status == 200 ? "malformed answer" : devnet::failure_text(result);
    return std::nullopt;
  }
  return info.value("isSynced", false);
}

}  // namespace

int main(int argc, char** argv) {
  devnet::prepare_process();
  std::string server = "127.0.0.1:22110";
  std::string address;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--rpcserver=")) {
      server = arg.substr(12);
    } else if (arg.starts_with("--miningaddr=")) {
      address = arg.substr(13);
    } else {
      devnet::error("MINR", "unknown flag " + std::string{arg});
      return 1;
    }
  }
  devnet::info("MINR", "talvominer version " + std::string{devnet::version});
  if (!plausible_address(address)) {
    devnet::error("MINR", "error decoding the mining address '" + address + "'");
    return 1;
  }
  const auto endpoint = devnet::parse_endpoint(server);
  if (!endpoint) {
    devnet::error("MINR", "invalid --rpcserver " + server);
    return 1;
  }
  devnet::info("MINR", "Mining to " + address);

  const long step_ms = devnet::knob("TALVOMINER_STEP_MS", 1000);
  const long attempts = std::max(1L, devnet::knob("TALVOMINER_RETRIES", 3));
  const auto node = devnet::rpc_client(*endpoint);
  std::string reason;
  std::optional<bool> synced;
  for (long attempt = 1; !(synced = node_synced(*node, reason)); ++attempt) {
    if (attempt == attempts) {
      devnet::error("MINR", "error connecting to the RPC server at " + server + ": " + reason);
      return 1;
    }
    devnet::warn("MINR", "cannot reach talvod at " + server + " (" + reason + "), retrying");
    devnet::pause_ms(step_ms);
  }
  devnet::info("MINR", "Connected to talvod at " + server);

  const double base_rate = devnet::random_between(1.2e9, 1.8e9);
  for (long step = 0;; ++step) {
    if (!*synced) {
      if (step % 10 == 0) devnet::info("MINR", "Waiting for talvod to finish syncing");
    } else {
      devnet::info("MINR", "Current hash rate is " + devnet::format_rate(base_rate * devnet::random_between(0.95, 1.05)));
      if (devnet::random_between(0, 1) < 0.1) {
        const std::string hash = devnet::random_hash();
        devnet::info("MINR", "Found block " + hash + ", submitting it");
        const auto result = node->Post("/blocks", json{{"hash", hash}, {"miningAddress", address}}.dump(),
                                       "application/json");
        if (result && result->status == 200)
          devnet::info("MINR", "Block " + hash + " accepted by talvod");
        else
          devnet::warn("MINR", "Block " + hash + " rejected: " + devnet::failure_text(result));
      }
    }
    devnet::pause_ms(step_ms);
    if (!(synced = node_synced(*node, reason))) {
      devnet::error("MINR", "lost the connection to talvod at " + server + ": " + reason);
      return 1;
    }
  }
}
