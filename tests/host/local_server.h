#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with a port the system picks, for the relay and probe tests
// on Linux and under Wine alike: routes by method and path pattern, one thread per connection,
// every answer closes its connection.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace talvo::test {

#ifdef _WIN32
using Socket = SOCKET;
inline void close_socket(Socket s) { closesocket(s); }
inline bool valid(Socket s) { return s != INVALID_SOCKET; }
#else
using Socket = int;
inline void close_socket(Socket s) { close(s); }
inline bool valid(Socket s) { return s >= 0; }
#endif

inline std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

struct Request {
  std::string method;
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
  std::vector<std::string> matches;            // the path pattern's groups, [0] the whole path
  bool has_header(const std::string& name) const { return headers.contains(lower(name)); }
  std::string get_header_value(const std::string& name) const {
    auto found = headers.find(lower(name));
    return found == headers.end() ? "" : found->second;
  }
};

struct Response {
  int status = 200;
  std::string body;
  std::string content_type = "text/plain";
  std::string location;
  void set_content(std::string text, std::string type) {
    body = std::move(text);
    content_type = std::move(type);
  }
  void set_redirect(std::string url) {
    status = 302;
    location = std::move(url);
  }
};

using Handler = std::function<void(const Request&, Response&)>;

inline void start_sockets() {
#ifdef _WIN32
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
#endif
}

// A bare TCP port that answers nothing: a client's connection waits in its backlog until looked for.
class Listener {
 public:
  Listener() {
    start_sockets();
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (!valid(socket_) || bind(socket_, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(socket_, 16) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      throw std::runtime_error("cannot open a listener");
    port_ = ntohs(at.sin_port);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener() { close_socket(socket_); }
  int port() const { return port_; }

  // Whether any client connected since the last call.
  bool was_contacted() {
    bool contacted = false;
    for (;;) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(socket_, &ready);
      timeval now{0, 0};
      if (select(static_cast<int>(socket_) + 1, &ready, nullptr, nullptr, &now) <= 0) return contacted;
      Socket client = accept(socket_, nullptr, nullptr);
      if (!valid(client)) return contacted;
      close_socket(client);
      contacted = true;
    }
  }

 private:
  Socket socket_{};
  int port_ = 0;
};

class LocalServer {
 public:
  LocalServer() = default;
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  void Get(const std::string& pattern, Handler handler) { route("GET", pattern, std::move(handler)); }
  void Post(const std::string& pattern, Handler handler) { route("POST", pattern, std::move(handler)); }
  void Put(const std::string& pattern, Handler handler) { route("PUT", pattern, std::move(handler)); }
  // Answers every request that no route takes (a proxy's view of the world); without it they get 404.
  void Fallback(Handler handler) { fallback_ = std::move(handler); }

  // Call after the routes are set.
  void start() {
    start_sockets();
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~LocalServer() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    std::lock_guard guard(lock_);
    for (auto& connection : connections_) connection.join();
    if (valid(listener_)) close_socket(listener_);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };

  void route(const std::string& method, const std::string& pattern, Handler handler) {
    routes_.push_back({method, std::regex(pattern), std::move(handler)});
  }

  void accept_loop() {
    while (!stopping_) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener_, &ready);
      timeval wait{0, 50'000};
      if (select(static_cast<int>(listener_) + 1, &ready, nullptr, nullptr, &wait) <= 0) continue;
      Socket client = accept(listener_, nullptr, nullptr);
      if (!valid(client)) continue;
      std::lock_guard guard(lock_);
      connections_.emplace_back([this, client] { serve(client); });
    }
  }

  static bool read_more(Socket s, std::string& into) {
    char buffer[65536];
    auto n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }

  void serve(Socket s) {
    std::string data;
    size_t end;
    while ((end = data.find("\r\n\r\n")) == std::string::npos)
      if (!read_more(s, data)) return close_socket(s);
    Request request;
    std::string head = data.substr(0, end);
    size_t line_end = head.find("\r\n");
    std::string first = head.substr(0, line_end);
    request.method = first.substr(0, first.find(' '));
    std::string target = first.substr(request.method.size() + 1);
    target = target.substr(0, target.find(' '));
    std::string path = target.substr(0, target.find('?'));
    for (size_t at = line_end; at != std::string::npos && at < head.size();) {
      size_t next = head.find("\r\n", at + 2);
      std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      if (auto colon = line.find(':'); colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[lower(line.substr(0, colon))] = value;
      }
      at = next;
    }
    size_t body_length = request.has_header("Content-Length") ? std::stoul(request.get_header_value("Content-Length")) : 0;
    request.body = data.substr(end + 4);
    while (request.body.size() < body_length && read_more(s, request.body)) {
    }

    Response response;
    response.status = 404;
    for (const auto& r : routes_) {
      std::smatch match;
      if (r.method != request.method || !std::regex_match(path, match, r.pattern)) continue;
      for (const auto& group : match) request.matches.push_back(group.str());
      response.status = 200;
      r.handler(request, response);
      break;
    }
    if (request.matches.empty() && fallback_) {
      response.status = 200;
      fallback_(request, response);
    }
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " Answer\r\nContent-Type: " +
                      response.content_type + "\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n";
    if (!response.location.empty()) out += "Location: " + response.location + "\r\n";
    out += "Connection: close\r\n\r\n" + response.body;
    for (size_t sent = 0; sent < out.size();) {
      auto n = send(s, out.data() + sent, static_cast<int>(std::min<size_t>(out.size() - sent, 1 << 20)), 0);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    close_socket(s);
  }

  std::vector<Route> routes_;
  Handler fallback_;
  Socket listener_{};
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<std::thread> connections_;
};

}  // namespace talvo::test
