#pragma once
// A cpp-httplib server on 127.0.0.1 with a port the system picks, serving on its own thread.
#include <httplib.h>

#include <string>
#include <thread>

namespace talvo::test {

class LocalServer {
 public:
  httplib::Server server;

  // Call after the routes are set.
  void start() {
    port_ = server.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server.listen_after_bind(); });
  }
  ~LocalServer() {
    server.stop();
    if (thread_.joinable()) thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int port_ = 0;
  std::thread thread_;
};

}  // namespace talvo::test
