/*
 * Gives the tool programs a common log format, environment knobs, endpoint parsing, HTTP server
 * and client setup, depth-limited JSON parsing and made-up figures. Log text runs from say through
 * write_all straight to the file descriptor, past the stdio buffers, and pause_ms relies on that
 * when it crashes on demand. The random helpers draw from one engine per thread, so they need no
 * lock. Failed parsing or binding comes back as nullopt, false, a fallback or a discarded value,
 * which the caller has to test.
 */
#include "devnet_tool.h"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

namespace devnet {

namespace {
std::mt19937_64& generator() {
  // Seeded from random_device on a thread's first call, so the figures differ from run to run.
  static thread_local std::mt19937_64 engine{std::random_device{}()};
  return engine;
}
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    // A short write goes round the loop with the remainder; a failed one drops the rest of the
    // text without a report.
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}
}  // namespace

void say(Level level, std::string_view subsystem, std::string_view text) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // The remainder is the fraction of the current second: 1700000000123 ms gives 123.
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  // gmtime_r fills the caller's own struct, so threads that log at once do not share gmtime's
  // static buffer.
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
  const char* tag = level == Level::info ? "INF" : level == Level::warn ? "WRN" : "ERR";
  char head[64];
  std::snprintf(head, sizeof head, "%s.%03d [%s] ", stamp, static_cast<int>(millis), tag);
  std::string line = head;
  line.append(subsystem).append(": ").append(text).push_back('\n');
  write_all(level == Level::info ? STDOUT_FILENO : STDERR_FILENO, line);
}

void print_raw(std::string_view text) { write_all(STDOUT_FILENO, text); }

void prepare_process() { std::signal(SIGPIPE, SIG_IGN); }

long knob(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (!text) return fallback;
  long value = 0;
  const std::string_view view{text};
  // from_chars skips no blanks and stops at the first foreign character, so "250" gives 250, while
  // "250ms", "-1", an empty text and an overflowing number give the fallback. Zero is accepted.
  const auto [end, status] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (status != std::errc{} || end != view.data() + view.size() || value < 0) return fallback;
  return value;
}

void pause_ms(long ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  // The fault knob: every stand-in pauses in its main loop, so each can be made to crash on demand.
  const char* dir = std::getenv("TALVO_CRASH_DIR");
  // Tested after the sleep, so a fault file that appears during the pause takes effect at its end.
  if (!dir || !*dir) return;
  const std::string fault = std::string{dir} + "/" + program_invocation_short_name;
  if (::access(fault.c_str(), F_OK) == 0) {
    say(Level::error, "MAIN", "crashing on demand: " + fault + " exists");
    // _Exit runs no destructors and flushes no stdio buffers; the line above is already written.
    std::_Exit(70);
  }
}

std::string Endpoint::text() const { return host + ":" + std::to_string(port); }

std::optional<Endpoint> parse_endpoint(std::string_view text) {
  // The last colon splits, so ":5555" gives an empty host and "::1:80" gives host "::1" with port
  // 80.
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view port_text = text.substr(colon + 1);
  int port = -1;
  const auto [end, status] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (port_text.empty() || status != std::errc{} || end != port_text.data() + port_text.size() || port < 0 ||
      port > 65535)
    return std::nullopt;
  return Endpoint{std::string{text.substr(0, colon)}, port};
}

bool bind_exclusive(httplib::Server& server, Endpoint& endpoint, std::string_view subsystem, std::string_view what) {
  // Must be set before the bind, because httplib applies it to the socket it creates there.
  // SO_REUSEADDR lets a restarted program bind while old connections linger in TIME_WAIT.
  server.set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  const std::string host = endpoint.host.empty() ? "0.0.0.0" : endpoint.host;
  // Cleared so that a nonzero value below stems from this bind and not from an earlier call.
  errno = 0;
  const int port = endpoint.port == 0 ? server.bind_to_any_port(host)
                                      : (server.bind_to_port(host, endpoint.port) ? endpoint.port : -1);
  if (port <= 0) {
    const std::string reason = errno ? std::strerror(errno) : "cannot bind";
    error(subsystem, "failed to start the " + std::string{what} + ": listen tcp " + endpoint.text() + ": " + reason);
    return false;
  }
  // Nothing is served yet: the caller still has to call listen_after_bind.
  endpoint.port = port;
  return true;
}

std::unique_ptr<httplib::Client> rpc_client(const Endpoint& node) {
  // An empty host means every interface to a listener, but a client needs one target, so it
  // becomes loopback.
  auto client = std::make_unique<httplib::Client>(node.host.empty() ? "127.0.0.1" : node.host, node.port);
  client->set_connection_timeout(2);
  client->set_read_timeout(5);
  client->set_write_timeout(5);
  return client;
}

std::string failure_text(const httplib::Result& result) {
  if (!result) return "no answer (" + httplib::to_string(result.error()) + " error)";
  return "status " + std::to_string(result->status) + ": " + result->body;
}

nlohmann::json parse_json(std::string_view text) {
  using nlohmann::json;
  // A callback that returns false only drops the element and parsing goes on, so this flag records
  // that the limit was hit.
  bool too_deep = false;
  const json::parser_callback_t limit = [&](int depth, json::parse_event_t event, json&) {
    // The outermost bracket arrives with depth 0, so 64 nested levels pass and the 65th sets the
    // flag for good.
    if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start)
      too_deep = too_deep || depth >= kMaxJsonDepth;
    return !too_deep;
  };
  json value = json::parse(text, limit, false);
  return too_deep ? json(json::value_t::discarded) : value;
}

std::string random_hash() {
  static constexpr char digits[] = "0123456789abcdef";
  std::uniform_int_distribution<int> nibble(0, 15);
  std::string hash(64, '0');
  for (char& c : hash) c = digits[nibble(generator())];
  return hash;
}

double random_between(double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(generator());
}

std::string format_rate(double hashes_per_second) {
  static constexpr std::array<const char*, 6> units{"H/s", "KH/s", "MH/s", "GH/s", "TH/s", "PH/s"};
  size_t unit = 0;
  // 1.52e9 is divided three times and becomes 1.52 GH/s. The unit bound stops at the last entry,
  // so 5e18 prints as 5000.00 PH/s.
  while (hashes_per_second >= 1000.0 && unit + 1 < units.size()) {
    hashes_per_second /= 1000.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %s", hashes_per_second, units[unit]);
  return text;
}

std::string format_uptime(long seconds) {
  if (seconds < 60) return std::to_string(seconds) + "s";
  if (seconds < 3600) return std::to_string(seconds / 60) + "m" + std::to_string(seconds % 60) + "s";
  // Seconds are dropped from an hour on: 3725 gives "1h2m".
  return std::to_string(seconds / 3600) + "h" + std::to_string(seconds % 3600 / 60) + "m";
}

}  // namespace devnet
