// talvo-ledger: the explorer REST API stand-in of the devnet.
//
//   talvo-ledger [--port N] [--genesis FILE] [--daa-rate R] [--daa-start N] [--seed N]
//                [--latency-ms N] [--share-429 X] [--share-500 X] [--rate-limit N]
//                [--non-json] [--hang] [--string-numbers]
//
// Binds 127.0.0.1 only; the first line on stdout is "listening on PORT" (--port 0 picks a port).
#include "genesis.h"
#include "server.h"

#include <fstream>
#include <iostream>

using namespace talvo::devnet;
using nlohmann::json;

namespace {

constexpr std::uint64_t kDefaultDaaStart = 10'000'000;

struct Options {
  int port = 18110;
  std::string genesis;
  double daa_rate = 1;
  std::optional<std::uint64_t> daa_start;
  std::uint64_t seed = 1;
  json faults = json::object();
};

[[noreturn]] void usage(const std::string& problem) {
  std::cerr << "talvo-ledger: " << problem << "\n"
            << "usage: talvo-ledger [--port N] [--genesis FILE] [--daa-rate R] [--daa-start N] [--seed N]\n"
               "                    [--latency-ms N] [--share-429 X] [--share-500 X] [--rate-limit N]\n"
               "                    [--non-json] [--hang] [--string-numbers]\n";
  std::exit(2);
}

Options parse_args(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    try {
      if (arg == "--port") o.port = std::stoi(value());
      else if (arg == "--genesis") o.genesis = value();
      else if (arg == "--daa-rate") o.daa_rate = std::stod(value());
      else if (arg == "--daa-start") o.daa_start = std::stoull(value());
      else if (arg == "--seed") o.seed = std::stoull(value());
      else if (arg == "--latency-ms") o.faults["latencyMs"] = std::stoul(value());
      else if (arg == "--share-429") o.faults["share429"] = std::stod(value());
      else if (arg == "--share-500") o.faults["share500"] = std::stod(value());
      else if (arg == "--rate-limit") o.faults["rateLimit"] = std::stoul(value());
      else if (arg == "--non-json") o.faults["nonJson"] = true;
      else if (arg == "--hang") o.faults["hang"] = true;
      else if (arg == "--string-numbers") o.faults["stringNumbers"] = true;
      else usage("unknown option " + arg);
    } catch (const std::logic_error&) {
      usage("bad value for " + arg);
    }
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt = parse_args(argc, argv);
  json genesis = {{"funds", json::array()}};
  if (!opt.genesis.empty()) {
    std::ifstream in(opt.genesis);
    genesis = json::parse(in, nullptr, false);
    if (!in || genesis.is_discarded() || !genesis.is_object()) usage("cannot read genesis file " + opt.genesis);
  }
  std::optional<DevnetState> state;
  try {
    const std::uint64_t start = opt.daa_start.value_or(genesis.value("daaScore", kDefaultDaaStart));
    state.emplace(start, opt.daa_rate, opt.seed);
    state->faults.update(opt.faults);
    auto batches = parse_funds(genesis.value("funds", json::array()));
    auto now = std::chrono::system_clock::now().time_since_epoch();
    apply_funds(state->ledger, batches, start, std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  } catch (const std::exception& e) {
    usage(e.what());
  }

  httplib::Server server;
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };  // hung requests hold threads
  server.set_payload_max_length(16 << 20);
  server.set_tcp_nodelay(true);  // headers and body go out as separate writes; don't let Nagle hold the body
  // One request per connection: a client whose event loop was busy (signing 800 inputs) must not
  // send its POST on a kept-alive socket that the server closed meanwhile.
  server.set_keep_alive_max_count(1);
  install_routes(server, *state);
  // httplib's default SO_REUSEPORT would let a second ledger share the port silently.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  int port = opt.port == 0 ? server.bind_to_any_port("127.0.0.1") : opt.port;
  if (opt.port != 0 && !server.bind_to_port("127.0.0.1", port)) port = -1;
  if (port <= 0) {
    std::cerr << "talvo-ledger: cannot listen on 127.0.0.1:" << opt.port << "\n";
    return 1;
  }
  std::cout << "listening on " << port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}
