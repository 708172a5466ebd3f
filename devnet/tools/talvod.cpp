// Stand-in for the full node: takes the node's command line, serves a small JSON RPC service over
// HTTP (GET /info, GET /peers, POST /blocks) and logs a made-up initial block download that ends
// synced. Knobs: TALVOD_STEP_MS (pace of the log, default 1000), TALVOD_PEERS (fake outbound peers,
// default 8), TALVOD_INBOUND_PEERS (fake inbound peers of a node started with --listen, default 0).
// With --listen the peer port answers GET /version, and every caller counts as an inbound peer, so
// a test can check that the port is reachable. TALVOD_LEDGER (the explorer ledger stand-in's base
// URL, http://HOST:PORT): a block submitted with a mining address credits its reward there, minted at
// the current DAA score so that it matures like a real one; TALVOD_BLOCK_REWARD_DRIB (default 50 TVO).
#include "devnet_tool.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct Options {
  std::string appdir;
  bool utxoindex = false;
  bool archival = false;
  devnet::Endpoint rpc{"127.0.0.1", 22110};
  std::optional<devnet::Endpoint> listen;
  std::string externalip;
};

std::optional<Options> parse_options(const std::vector<std::string>& args) {
  Options options;
  for (const std::string& arg : args) {
    const auto value = [&](std::string_view flag) { return std::string_view{arg}.substr(flag.size()); };
    if (arg.starts_with("--appdir=")) {
      options.appdir = value("--appdir=");
    } else if (arg == "--utxoindex") {
      options.utxoindex = true;
    } else if (arg == "--archival") {
      options.archival = true;
    } else if (arg.starts_with("--externalip=")) {
      options.externalip = value("--externalip=");
    } else if (arg.starts_with("--rpclisten=") || arg.starts_with("--listen=")) {
      const bool rpc = arg.starts_with("--rpclisten=");
      const auto endpoint = devnet::parse_endpoint(value(rpc ? "--rpclisten=" : "--listen="));
      if (!endpoint) {
        devnet::error("TLVD", "invalid address in " + arg);
        return std::nullopt;
      }
      (rpc ? options.rpc : options.listen.emplace()) = *endpoint;
    } else {
      devnet::error("TLVD", "unknown flag " + arg);
      return std::nullopt;
    }
  }
  if (options.appdir.empty()) {
    devnet::error("TLVD", "--appdir is required");
    return std::nullopt;
  }
  return options;
}

// Documentation address ranges only, so the fake peers can never be mistaken for real hosts.
std::string peer_address(size_t index) {
  static constexpr const char* networks[] = {"198.51.100.", "203.0.113.", "192.0.2."};
  return networks[index / 254 % 3] + std::to_string(index % 254 + 1) + ":22111";
}

class Node {
 public:
  explicit Node(bool archival) : archival_(archival) {}

  // A made-up peer at the next documentation address.
  void add_fake_peer(bool outbound) {
    std::lock_guard lock(mutex_);
    add_locked(peer_address(peers_.size()), outbound);
  }
  // A real caller of the peer port; a caller already listed is not added twice.
  void add_inbound(const std::string& address) {
    std::lock_guard lock(mutex_);
    for (const Peer& peer : peers_)
      if (peer.address == address) return;
    add_locked(address, false);
  }
  size_t peer_count(bool outbound) {
    std::lock_guard lock(mutex_);
    return std::ranges::count(peers_, outbound, &Peer::outbound);
  }

  json info() const {
    return {{"serverVersion", devnet::version}, {"isSynced", synced.load()}, {"isArchival", archival_},
            {"virtualDaaScore", daa_score.load()}, {"mempoolSize", 0}};
  }

  json peers() {
    std::lock_guard lock(mutex_);
    json list = json::array();
    for (size_t i = 0; i < peers_.size(); ++i)
      list.push_back({{"id", peers_[i].id},
                      {"address", peers_[i].address},
                      {"isOutbound", peers_[i].outbound},
                      {"lastPingDuration", 20 + static_cast<int>(i * 7 % 60)},
                      {"userAgent", "/talvod:" + std::string{devnet::version} + "/"}});
    return {{"peerInfo", list}};
  }

  std::atomic<bool> synced = false;
  std::atomic<uint64_t> daa_score = 48'210'000;

 private:
  const bool archival_;
  std::mutex mutex_;
  struct Peer {
    std::string address, id;
    bool outbound;
  };
  std::vector<Peer> peers_;

  void add_locked(const std::string& address, bool outbound) {
    peers_.push_back({address, devnet::random_hash().substr(0, 32), outbound});
    devnet::info("PROT", "Connected to peer " + address + (outbound ? " (outbound)" : " (inbound)"));
  }
};

// The block reward paid to `address` in the explorer ledger stand-in, when the node knows one.
void credit_reward(const std::string& address) {
  const char* ledger = std::getenv("TALVOD_LEDGER");
  if (!ledger || !*ledger) return;
  const long reward = devnet::knob("TALVOD_BLOCK_REWARD_DRIB", 5'000'000'000);
  httplib::Client client(ledger);
  client.set_connection_timeout(2);
  client.set_read_timeout(5);
  const json funds = json::array({{{"address", address}, {"coins", json::array({{{"amount", reward}, {"age", 0}}})}}});
  const auto result = client.Post("/_devnet/fund", funds.dump(), "application/json");
  if (result && result->status == 200)
    devnet::info("BDAG", "Credited the block reward of " + std::to_string(reward) + " drib to " + address);
  else
    devnet::warn("BDAG", "Could not credit the block reward to " + address + ": " + devnet::failure_text(result));
}

void serve_rpc(httplib::Server& server, Node& node) {
  const auto reply = [](httplib::Response& res, const json& body, int status = 200) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
  };
  server.Get("/info", [&](const httplib::Request&, httplib::Response& res) { reply(res, node.info()); });
  server.Get("/peers", [&](const httplib::Request&, httplib::Response& res) { reply(res, node.peers()); });
  server.Post("/blocks", [&](const httplib::Request& req, httplib::Response& res) {
    const json block = devnet::parse_json(req.body);
    if (!block.is_object() || !block.value("hash", json{}).is_string()) {
      reply(res, {{"error", "malformed block"}}, 400);
    } else if (!node.synced) {
      reply(res, {{"error", "node is not synced"}}, 503);
    } else {
      const std::string hash = block["hash"];
      devnet::info("BDAG", "Accepted block " + hash + " submitted via RPC");
      if (const auto address = block.value("miningAddress", json{}); address.is_string()) credit_reward(address);
      reply(res, {{"accepted", true}});
    }
  });
}

// The lines of a made-up initial block download, one per step, in the node's order of phases
// (pruning point proof, headers, UTXO set, virtual), ending with the synced line.
std::vector<std::pair<std::string, std::string>> sync_script(bool archival) {
  std::vector<std::pair<std::string, std::string>> lines;
  lines.emplace_back("IBDS", "Starting IBD with peer " + peer_address(0));
  lines.emplace_back("IBDS", "Validating the pruning point proof received from " + peer_address(0));
  const long total_headers = archival ? 9'640'000 : 1'842'000;
  for (int percent = 10; percent <= 100; percent += 10)
    lines.emplace_back("IBDS", "Processed " + std::to_string(total_headers * percent / 100) + " block headers (" +
                                   std::to_string(percent) + ") so far");
  for (int chunk = 1; chunk <= 4; ++chunk)
    lines.emplace_back("IBDS", "Received " + std::to_string(chunk * 250) + " UTXO set chunks so far (" +
                                   std::to_string(chunk * 250'000) + " UTXOs)");
  lines.emplace_back("IBDS", "Resolving virtual. This may take a while");
  lines.emplace_back("IBDS", "IBD finished: the node is synced with the network");
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  devnet::prepare_process();
  const std::vector<std::string> args(argv + 1, argv + argc);
  devnet::info("TLVD", "talvod version " + std::string{devnet::version});
  devnet::info("TLVD", "Arguments: " + json(args).dump());
  auto options = parse_options(args);
  if (!options) return 1;

  std::error_code failure;
  fs::create_directories(options->appdir, failure);
  if (failure) {
    devnet::error("TLVD", "cannot create the application directory " + options->appdir + ": " + failure.message());
    return 1;
  }
  devnet::info("TLVD", "Application directory: " + options->appdir);
  if (options->utxoindex) devnet::info("TLVD", "UTXO index is enabled");
  devnet::info("TLVD", options->archival ? "Archival mode: keeping every block" : "Pruned mode");

  Node node(options->archival);
  httplib::Server rpc;
  serve_rpc(rpc, node);
  if (!devnet::bind_exclusive(rpc, options->rpc, "TLVD", "RPC server")) return 1;
  devnet::info("TLVD", "RPC server listening on " + options->rpc.text());
  httplib::Server p2p;
  if (options->listen) {
    p2p.Get("/version", [&node](const httplib::Request& req, httplib::Response& res) {
      devnet::info("PROT", "Inbound connection from " + req.remote_addr);
      node.add_inbound(req.remote_addr + ":" + std::to_string(req.remote_port));
      res.set_content(json{{"userAgent", "/talvod:" + std::string{devnet::version} + "/"}}.dump(), "application/json");
    });
    if (!devnet::bind_exclusive(p2p, *options->listen, "TLVD", "P2P server")) return 1;
    devnet::info("TLVD", "P2P server listening on " + options->listen->text());
    devnet::info("TLVD", options->externalip.empty() ? "No external address given; peers will report it"
                                                     : "Announcing external address " + options->externalip);
  } else {
    devnet::info("TLVD", "No --listen given; outbound connections only");
  }
  std::thread([&] { rpc.listen_after_bind(); }).detach();
  if (options->listen) std::thread([&] { p2p.listen_after_bind(); }).detach();

  const long step_ms = devnet::knob("TALVOD_STEP_MS", 1000);
  const size_t peer_target = std::min<long>(devnet::knob("TALVOD_PEERS", 8), 3 * 254);
  const size_t inbound_target = options->listen ? std::min<long>(devnet::knob("TALVOD_INBOUND_PEERS", 0), 254) : 0;
  const auto script = sync_script(options->archival);
  size_t next_line = 0;
  for (uint64_t step = 0;; ++step) {
    devnet::pause_ms(step_ms);
    if (node.peer_count(true) < peer_target) node.add_fake_peer(true);
    // Inbound peers find a public node once it has caught up with the network.
    if (node.synced && node.peer_count(false) < inbound_target) node.add_fake_peer(false);
    if (node.peer_count(true) == 0) {
      if (step % 10 == 0) devnet::warn("PROT", "No peers yet; waiting for outbound connections");
    } else if (next_line < script.size()) {
      devnet::info(script[next_line].first, script[next_line].second);
      node.synced = ++next_line == script.size();
    } else {
      const uint64_t score = node.daa_score += 10;
      devnet::info("BDAG", "Accepted block " + devnet::random_hash() +
                               (step % 4 == 0 ? " via relay" : " (DAA score " + std::to_string(score) + ")"));
    }
  }
}
