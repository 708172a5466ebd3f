// Small pieces shared by the stand-in tool programs: timestamped output, speed knobs, addresses,
// the node's RPC client and made-up mining figures.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace devnet {

inline constexpr std::string_view version = "0.14.1-devnet";

enum class Level { info, warn, error };

// One timestamped line, written with a single write() so that lines from stdout and stderr
// interleave cleanly when both go to the same log file. Warnings and errors go to stderr.
void say(Level level, std::string_view subsystem, std::string_view text);
inline void info(std::string_view subsystem, std::string_view text) { say(Level::info, subsystem, text); }
inline void warn(std::string_view subsystem, std::string_view text) { say(Level::warn, subsystem, text); }
inline void error(std::string_view subsystem, std::string_view text) { say(Level::error, subsystem, text); }
// Text written to stdout as it is, in a single write() (for tables that must not be prefixed).
void print_raw(std::string_view text);

// Ignores SIGPIPE so that a peer that hangs up mid-write cannot end the program.
void prepare_process();

// A non-negative whole number from the environment, or the fallback when unset or malformed.
long knob(const char* name, long fallback);
// Sleeps; then, while a file named after the program exists in the folder TALVO_CRASH_DIR names
// ("talvominer", "talvod", ...), ends the program at once with an error line (a crash on demand, for
// the watchdog's tests).
void pause_ms(long ms);

struct Endpoint {
  std::string host;  // empty: every interface
  int port = 0;      // 0: let the system pick
  std::string text() const;
};
// "127.0.0.1:22110", "localhost:22110", ":5555"; nullopt when the port is missing or invalid.
std::optional<Endpoint> parse_endpoint(std::string_view text);

// Binds the server to the endpoint (port 0: the system picks one and the endpoint learns it), or
// prints why not and answers false. Unlike httplib's
// default (SO_REUSEPORT), a port that another program listens on is refused, as a real node would.
bool bind_exclusive(httplib::Server& server, Endpoint& endpoint, std::string_view subsystem, std::string_view what);

// Client for the node's RPC service, with short time limits so that a dead node is noticed.
std::unique_ptr<httplib::Client> rpc_client(const Endpoint& node);
// The reason a request failed, for error lines: the transport error or the HTTP status and body.
std::string failure_text(const httplib::Result& result);

// Deepest nesting a JSON text may have: printing, copying or comparing a value recurses as deep as it is.
inline constexpr int kMaxJsonDepth = 64;
// The value of a JSON text, or a discarded value when the text is malformed or nested too deep.
nlohmann::json parse_json(std::string_view text);

// A random 32-byte hash in hex, for made-up block hashes.
std::string random_hash();
// Uniform random number in [low, high).
double random_between(double low, double high);
// "1.52 GH/s" for 1.52e9 hashes per second.
std::string format_rate(double hashes_per_second);
// "45s", "12m3s", "1h5m".
std::string format_uptime(long seconds);

}  // namespace devnet
