// Stand-in for the stratum bridge: reads ./config.yaml, accepts rigs on the stratum port (every TCP
// connection is one rig; its first line, if any, names it), submits the blocks the rigs "find" to
// the node and, with print_stats, prints a statistics table on every step.
// Knobs: TALVO_STRATUM_STEP_MS (pace, default 1000), TALVO_STRATUM_FAKE_RIGS (rigs shown without a
// connection, default 0), TALVO_STRATUM_RETRIES (node connection attempts, default 3).
#include "devnet_tool.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// node_text keeps the node address as written, for messages, beside its parsed form. The
// difficulty and extranonce size stay text because they are only logged at startup.
struct Config {
  devnet::Endpoint stratum;
  devnet::Endpoint node;
  std::string node_text;
  std::string min_share_diff = "4";
  std::string extranonce_size = "2";
  bool print_stats = false;
};

// Strips blanks, carriage returns and quotes from both ends but leaves those inside, so a quoted
// value from a file with CRLF line ends comes out bare.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\"'");
  if (first == std::string_view::npos) return {};
  return std::string{text.substr(first, text.find_last_not_of(" \t\r\"'") - first + 1)};
}

// "key: value" lines; comments and unknown keys are ignored.
std::optional<Config> read_config() {
  std::ifstream file("config.yaml");
  if (!file) {
    // errno is copied first, before building the message can change it. current_path gets an error
    // code so that it does not throw here.
    const std::error_code cause(errno, std::generic_category());
    std::error_code ignored;
    devnet::error("STRM", "could not read config.yaml in " + std::filesystem::current_path(ignored).string() +
                              ": " + cause.message());
    return std::nullopt;
  }
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(file, line);) {
    const std::string content = line.substr(0, line.find('#'));
    const auto colon = content.find(':');
    // The first colon splits, so "stratum_port: :5555" keeps ":5555" as its value. A repeated key
    // keeps its last value.
    if (colon != std::string::npos) values[trimmed(content.substr(0, colon))] = trimmed(content.substr(colon + 1));
  }
  Config config;
  // operator[] yields an empty text for an absent key, which parse_endpoint refuses for want of a
  // colon, so missing and malformed addresses end in the same error.
  const auto stratum = devnet::parse_endpoint(values["stratum_port"]);
  const auto node = devnet::parse_endpoint(values["talvod_address"]);
  if (!stratum || !node) {
    devnet::error("STRM", "config.yaml needs stratum_port (like :5555) and talvod_address (like localhost:22110)");
    return std::nullopt;
  }
  config.stratum = *stratum;
  config.node = *node;
  config.node_text = values["talvod_address"];
  // The default survives only when the key is absent; a key with nothing after the colon replaces
  // it with an empty text.
  if (values.contains("min_share_diff")) config.min_share_diff = values["min_share_diff"];
  if (values.contains("extranonce_size")) config.extranonce_size = values["extranonce_size"];
  config.print_stats = values["print_stats"] == "true";
  return config;
}

// since and rate are set when the map entry is created, so uptime counts from the connection and
// each rig keeps one base rate for its lifetime.
struct Rig {
  std::string name;
  Clock::time_point since = Clock::now();
  double rate = devnet::random_between(0.8e12, 1.6e12);
  unsigned accepted = 0, stale = 0, invalid = 0, blocks = 0;
};

// The rigs shared by the accept thread, the rig threads and the main loop. One mutex guards the
// map and the id counter. Public methods take it themselves and must not call one another, as it
// is not recursive; they hand out copies, never references into the map.
class Rigs {
 public:
  int add() {
    std::lock_guard lock(mutex_);
    // Ids count up from 1 and are not reused, so a late credit_block cannot reach a newer rig.
    const int id = ++last_id_;
    rigs_[id].name = "rig" + std::to_string(id);
    return id;
  }
  void rename(int id, const std::string& name) {
    std::lock_guard lock(mutex_);
    // An empty name keeps the default "rigN". operator[] would create a missing rig, so the id
    // must still be present; serve_rig renames only before it removes.
    if (!name.empty()) rigs_[id].name = name;
  }
  std::string remove(int id) {
    std::lock_guard lock(mutex_);
    // Copied before erase destroys the entry that holds it.
    const std::string name = rigs_[id].name;
    rigs_.erase(id);
    return name;
  }
  // Advances every rig by one step; returns the rigs that found a block, by id and name.
  std::vector<std::pair<int, std::string>> mine() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<int, std::string>> finders;
    for (auto& [id, rig] : rigs_) {
      // The cast cuts [0, 4) down to 0, 1, 2 or 3 new shares.
      rig.accepted += static_cast<unsigned>(devnet::random_between(0, 4));
      if (devnet::random_between(0, 1) < 0.02) ++rig.stale;
      if (devnet::random_between(0, 1) < 0.005) ++rig.invalid;
      // Finders are only reported here. The caller submits their blocks after the lock is
      // released, so a slow node does not hold up rigs that connect or leave.
      if (devnet::random_between(0, 1) < 0.03) finders.emplace_back(id, rig.name);
    }
    return finders;
  }
  // Counts a block the node accepted (the rig may have left in the meantime).
  void credit_block(int id) {
    std::lock_guard lock(mutex_);
    // find, unlike operator[], does not bring a departed rig back as an empty entry.
    if (const auto rig = rigs_.find(id); rig != rigs_.end()) ++rig->second.blocks;
  }
  std::string table(long uptime_seconds) {
    const auto row = [](std::string_view name, std::string_view rate, std::string_view shares,
                        std::string_view blocks, std::string_view uptime) {
      char text[256];
      // The precision arguments bound each text, since a string_view need not end in a null. The
      // widths pad but do not cut, so a name longer than 14 characters pushes its row to the
      // right.
      std::snprintf(text, sizeof text, " %-14.*s | %12.*s | %-12.*s | %6.*s | %.*s\n", int(name.size()), name.data(),
                    int(rate.size()), rate.data(), int(shares.size()), shares.data(), int(blocks.size()),
                    blocks.data(), int(uptime.size()), uptime.data());
      return std::string{text};
    };
    const auto shares = [](unsigned a, unsigned s, unsigned i) {
      return std::to_string(a) + "/" + std::to_string(s) + "/" + std::to_string(i);
    };
    const std::string border(76, '='), rule(76, '-');
    std::string out = border + "\n" + row("worker name", "avg hashrate", "acc/stl/inv", "blocks", "uptime") + rule + "\n";
    double total_rate = 0;
    unsigned accepted = 0, stale = 0, invalid = 0, blocks = 0;
    // Held from here to the return, so the rows and the totals describe the same moment.
    std::lock_guard lock(mutex_);
    for (const auto& [id, rig] : rigs_) {
      // Drawn once per rig and used for both its row and the sum, so the total matches the rates
      // shown, up to rounding.
      const double rate = rig.rate * devnet::random_between(0.97, 1.03);
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - rig.since).count();
      out += row(rig.name, devnet::format_rate(rate), shares(rig.accepted, rig.stale, rig.invalid),
                 std::to_string(rig.blocks), devnet::format_uptime(seconds));
      total_rate += rate;
      accepted += rig.accepted, stale += rig.stale, invalid += rig.invalid, blocks += rig.blocks;
    }
    // The last column of the totals row is the bridge's own uptime, not a sum over the rigs.
    out += rule + "\n" + row("", devnet::format_rate(total_rate), shares(accepted, stale, invalid),
                             std::to_string(blocks), devnet::format_uptime(uptime_seconds));
    return out + border + "\n";
  }

 private:
  std::mutex mutex_;
  int last_id_ = 0;
  std::map<int, Rig> rigs_;
};

// A rig's chosen name: letters, digits, '.', '_' and '-' only, so that it cannot break the table.
std::string rig_name(std::string_view line) {
  // "my rig|1" becomes "myrig1". The cast below matters because isalnum is undefined for negative
  // values, which a plain char can hold.
  std::string name;
  for (const char c : line)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') name += c;
  // Cut to 24 characters. If no character was allowed the result is empty, and rename then keeps
  // the default name.
  return name.substr(0, 24);
}

// Runs on a thread of its own, owns the socket and ends when the peer closes or recv fails. The
// Rigs object must outlive it.
void serve_rig(int socket, int id, Rigs& rigs) {
  std::string first_line;
  bool named = false;
  char buffer[512];
  for (ssize_t got; (got = ::recv(socket, buffer, sizeof buffer, 0)) > 0;) {
    // Later data is read and thrown away: reading on is what reveals the disconnect and keeps the
    // receive buffer from filling up.
    if (named) continue;
    first_line.append(buffer, static_cast<size_t>(got));
    // The line may arrive in pieces, so it is gathered until a line feed. Past 256 bytes without
    // one, end is npos and the whole text serves as the name, which bounds the memory a rig can
    // take.
    if (const auto end = first_line.find('\n'); end != std::string::npos || first_line.size() > 256) {
      rigs.rename(id, rig_name(first_line.substr(0, end)));
      named = true;
    }
  }
  ::close(socket);
  devnet::info("STRM", "Rig " + rigs.remove(id) + " disconnected");
}

// A listening socket on the configured address, or -1 after an error line.
int listen_on(devnet::Endpoint& endpoint) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // With a null host this yields the wildcard address, so an empty host listens on every IPv4
  // interface.
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(endpoint.port);
  // getaddrinfo reports through its own status codes, hence gai_strerror here and strerror further
  // down.
  if (const int status = ::getaddrinfo(endpoint.host.empty() ? nullptr : endpoint.host.c_str(), port.c_str(), &hints, &found)) {
    devnet::error("STRM", "failed to listen on " + endpoint.text() + ": " + ::gai_strerror(status));
    return -1;
  }
  const int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC, 0);
  const int yes = 1;
  // The chain stops at the first failing call, so errno belongs to that step.
  const bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
                  ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, 16) == 0;
  // Saved before freeaddrinfo, which may change errno.
  const int cause = errno;
  ::freeaddrinfo(found);
  if (!ok) {
    devnet::error("STRM", "failed to listen on " + endpoint.text() + ": " + std::strerror(cause));
    if (fd >= 0) ::close(fd);
    return -1;
  }
  // Asks the socket for its real address, because with port 0 the system has picked the port; the
  // endpoint then learns it.
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
  char host[NI_MAXHOST], service[NI_MAXSERV];
  ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, host, sizeof host, service, sizeof service,
                NI_NUMERICHOST | NI_NUMERICSERV);
  endpoint.port = std::atoi(service);
  devnet::info("STRM", "Stratum server listening on " + std::string{host} + ":" + service);
  return fd;
}

void accept_rigs(int listener, Rigs& rigs) {
  for (;;) {
    sockaddr_storage peer{};
    // accept4 overwrites the length, so it starts afresh for each connection.
    socklen_t length = sizeof peer;
    const int socket = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (socket < 0) {
      devnet::pause_ms(100);  // out of descriptors, say: do not spin
      continue;
    }
    char host[NI_MAXHOST];
    ::getnameinfo(reinterpret_cast<sockaddr*>(&peer), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    // Registered before the thread starts, so that its rename and remove find the entry.
    const int id = rigs.add();
    devnet::info("STRM", "New rig connected from " + std::string{host});
    std::thread(serve_rig, socket, id, std::ref(rigs)).detach();
  }
}

bool node_reachable(httplib::Client& node, const std::string& address) {
  // At least one attempt is made even when the knob is 0. With the default of 3, two failures each
  // warn and wait a second, and the third ends in the error without a further wait.
  const long attempts = std::max(1L, devnet::knob("TALVO_STRATUM_RETRIES", 3));
  for (long attempt = 1;; ++attempt) {
    const auto result = node.Get("/info");
    if (result && result->status == 200) return true;
    if (attempt == attempts) {
      devnet::error("STRM", "could not connect to talvod at " + address + ": " + devnet::failure_text(result));
      return false;
    }
    devnet::warn("STRM", "talvod at " + address + " is not answering, retrying");
    devnet::pause_ms(1000);
  }
}

}  // namespace

int main() {
  devnet::prepare_process();
  devnet::info("STRM", "talvo-stratum version " + std::string{devnet::version});
  auto config = read_config();
  if (!config) return 1;
  devnet::info("STRM", "min_share_diff " + config->min_share_diff + ", extranonce_size " + config->extranonce_size);

  const auto node = devnet::rpc_client(config->node);
  // Checked before the stratum port opens, so no rig can connect to a bridge that has not reached
  // its node.
  if (!node_reachable(*node, config->node_text)) return 1;
  devnet::info("STRM", "Connected to talvod at " + config->node_text);
  const int listener = listen_on(config->stratum);
  if (listener < 0) return 1;

  Rigs rigs;
  // These rigs have no socket and no thread, so nothing removes them.
  for (long fake = devnet::knob("TALVO_STRATUM_FAKE_RIGS", 0); fake > 0; --fake) rigs.add();
  // The detached threads keep a reference to rigs in main's frame, which stays valid because the
  // loop below does not return.
  std::thread(accept_rigs, listener, std::ref(rigs)).detach();

  const long step_ms = devnet::knob("TALVO_STRATUM_STEP_MS", 1000);
  const auto started = Clock::now();
  for (;;) {
    devnet::pause_ms(step_ms);
    for (const auto& [id, finder] : rigs.mine()) {
      const std::string hash = devnet::random_hash();
      // A rejected or unanswered block is not sent again, and a slow answer delays the next step.
      const auto result = node->Post("/blocks", json{{"hash", hash}, {"worker", finder}}.dump(), "application/json");
      if (result && result->status == 200) {
        rigs.credit_block(id);
        devnet::info("STRM", "Block " + hash + " found by " + finder + " accepted by talvod");
      } else
        devnet::warn("STRM", "Block " + hash + " found by " + finder + " rejected: " + devnet::failure_text(result));
    }
    // Printed after the submissions, so blocks credited in this step already show in the table.
    if (config->print_stats)
      devnet::print_raw(rigs.table(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count()));
  }
}
