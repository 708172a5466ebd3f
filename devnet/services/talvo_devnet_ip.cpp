// Stand-in for the public what-is-my-address service: GET /ip answers a fixed text.
//   talvo-devnet-ip [--port N] [--reply TEXT]    (port 0: the system picks one; default 18130)
// The reply defaults to a documentation address with a trailing line feed, as real services send.
#include "devnet_tool.h"

#include <cstdio>

int main(int argc, char** argv) {
  devnet::prepare_process();
  devnet::Endpoint endpoint{"127.0.0.1", 18130};
  std::string reply = "203.0.113.7\n";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value) {
      const auto parsed = devnet::parse_endpoint(std::string{":"} + argv[++i]);
      if (!parsed) {
        std::fprintf(stderr, "invalid port %s\n", argv[i]);
        return 1;
      }
      endpoint.port = parsed->port;
    } else if (arg == "--reply" && has_value) {
      reply = argv[++i];
    } else {
      std::fprintf(stderr, "usage: talvo-devnet-ip [--port N] [--reply TEXT]\n");
      return 1;
    }
  }
  httplib::Server server;
  server.Get("/ip", [&](const httplib::Request&, httplib::Response& res) { res.set_content(reply, "text/plain"); });
  if (!devnet::bind_exclusive(server, endpoint, "IPSV", "ip service")) return 1;
  std::printf("listening on %d\n", endpoint.port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
