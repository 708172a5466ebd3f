// local_http and public_ip against a local server.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "bridge/command_table.h"
#include "local_server.h"
#include "commands/probes.h"
#include "commands/relay.h"
#include "test_support.h"
#include "text.h"

namespace talvo {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// The largest answer body that must still arrive whole; one byte more has to fail.
constexpr size_t kCap = 10 * 1024 * 1024;

// What the last request to a recording handler carried. An absent optional means the header was
// not sent at all, which differs from a header sent with an empty value.
struct Seen {
  std::string method;
  std::string body;
  std::optional<std::string> content_type;
  std::optional<std::string> authorization;
};

class Relay : public testing::Test {
 protected:
  test::LocalServer local;
  test::LocalServer other;  // another port on the same host
  // A bare port for the ftp and dict URLs. It can tell whether a connection reached it, which a
  // failed request alone would not show.
  test::Listener listener;
  std::mutex lock;
  Seen seen;
  test::TempDir dir;
  AppContext app = test::app_in(dir.path);
  Procs procs;

  void SetUp() override {
    // Both servers share this handler, so after a redirect `seen` describes the request at the
    // final address, whichever server took it. The lock is needed because the handler runs on a
    // server thread while the test reads the same fields.
    auto record = [this](const test::Request& q, test::Response& r) {
      std::lock_guard guard(lock);
      seen.method = q.method;
      seen.body = q.body;
      // The presence check comes first so that a missing header is stored as nullopt and cannot be
      // confused with an empty one.
      seen.content_type = q.has_header("Content-Type") ? std::optional(q.get_header_value("Content-Type")) : std::nullopt;
      seen.authorization =
          q.has_header("Authorization") ? std::optional(q.get_header_value("Authorization")) : std::nullopt;
      r.set_content("{\"ok\":true}", "application/json");
    };
    local.Get("/echo", record);
    local.Post("/echo", record);
    local.Put("/echo", record);
    local.Post("/empty", [](const test::Request&, test::Response& r) { r.set_content("", "text/plain"); });
    local.Get("/missing", [](const test::Request&, test::Response& r) {
      r.status = 404;
      r.set_content("secret page", "text/plain");
    });
    local.Get(R"(/size/(\d+))", [](const test::Request& q, test::Response& r) {
      r.set_content(std::string(std::stoul(q.matches[1]), 'x'), "text/plain");
    });
    local.Get("/bad-utf8", [](const test::Request&, test::Response& r) { r.set_content("a\xFFz", "text/plain"); });
    // The 1500 ms delay lies above the 1200 ms bound that the tests put on a timed out call, so a
    // call that ends within the bound was cut off by its own limit of 300 ms and did not wait for
    // the answer.
    auto silent = [](const test::Request&, test::Response& r) {
      std::this_thread::sleep_for(1500ms);
      r.set_content("late", "text/plain");
    };
    local.Get("/silent", silent);
    local.Post("/silent", silent);
    local.Get("/to-file", [](const test::Request&, test::Response& r) { r.set_redirect("file:///etc/hostname"); });
    local.Get(R"(/to-(ftp|dict))", [this](const test::Request& q, test::Response& r) {
      r.set_redirect(other_scheme(q.matches[1]));
    });
    local.Get("/to-echo", [this](const test::Request&, test::Response& r) { r.set_redirect(local.url("/echo")); });
    other.Get("/echo", record);
    other.start();
    local.Get("/to-other-port", [this](const test::Request&, test::Response& r) { r.set_redirect(other.url("/echo")); });
    local.Get("/to-localhost", [this](const test::Request&, test::Response& r) {
      auto url = local.url("/echo");
      r.set_redirect("http://localhost" + url.substr(url.rfind(':')));
    });
    local.Get("/ip", [](const test::Request&, test::Response& r) { r.set_content(" 203.0.113.7\n", "text/plain"); });
    // The body is a well-formed address on purpose: only the status can make public_ip reject it.
    local.Get("/ip-broken", [](const test::Request&, test::Response& r) {
      r.status = 500;
      r.set_content("1.2.3.4", "text/plain");
    });
    local.start();
  }

  // A URL of another scheme aimed at the listener.
  std::string other_scheme(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(listener.port()) + (scheme == "dict" ? "/d:word" : "/x");
  }

  // Passes a body whatever the method is, so a GET case also proves that the body is dropped.
  Result<std::string> request(const std::string& method, const std::string& path,
                              std::optional<std::string> auth = std::nullopt) {
    return local_http(app.limits, method, local.url(path), "{\"q\":1}", auth);
  }
};

// Anything but "post" in some letter case is sent as GET, even PUT and DELETE. The match is on the
// whole string: " post" is not trimmed and "posts" is not taken for its prefix.
TEST_F(Relay, PostOnlyForThePostMethodInAnyLetterCase) {
  struct Case {
    std::string method;
    std::string sent;
  } cases[] = {{"post", "POST"}, {"Post", "POST"}, {"POST", "POST"}, {"get", "GET"},    {"GET", "GET"},
               {"PUT", "GET"},   {"DELETE", "GET"}, {" post", "GET"}, {"", "GET"}, {"posts", "GET"}};
  for (const auto& c : cases) {
    auto body = request(c.method, "/echo");
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(*body, "{\"ok\":true}");
    // Taken only after the request has returned, because the handler needs the same lock to record
    // and the request would otherwise wait for it. The guard ends with each pass, before the next
    // request.
    std::lock_guard guard(lock);
    EXPECT_EQ(seen.method, c.sent) << c.method;
    bool post = c.sent == "POST";
    EXPECT_EQ(seen.body, post ? "{\"q\":1}" : "") << c.method;
    EXPECT_EQ(seen.content_type, post ? std::optional<std::string>("application/json") : std::nullopt) << c.method;
  }
  EXPECT_EQ(*request("POST", "/empty"), "");
}

// Goes through dispatch with JSON arguments, so that a missing `auth`, a null one and an empty
// string are told apart the way a call from the page would have them.
TEST_F(Relay, BearerHeaderOnlyWhenAuthIsGiven) {
  auto call = [&](json args) {
    args.update({{"method", "GET"}, {"url", local.url("/echo")}, {"body", ""}});
    auto reply = finish_here(dispatch(command_table(), "local_http", args, app, procs));
    EXPECT_TRUE(reply.ok) << reply.error;
    std::lock_guard guard(lock);
    return seen.authorization;
  };
  EXPECT_EQ(call(json::object()), std::nullopt);
  EXPECT_EQ(call({{"auth", nullptr}}), std::nullopt);
  EXPECT_EQ(call({{"auth", "abc"}}), "Bearer abc");
  auto empty = call({{"auth", ""}});
  ASSERT_TRUE(empty.has_value());
  // An empty token still sends the header. The value is trimmed so that the check does not depend
  // on whether the space after the scheme survives the transfer.
  EXPECT_EQ(trim(*empty), "Bearer");
  EXPECT_FALSE(request("GET", "/echo", "abc\r\nX-Injected: 1")) << "a token must not add headers";
}

TEST_F(Relay, FailuresNameWhatWentWrong) {
  auto missing = request("GET", "/missing");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("404"), std::string::npos) << missing.error();
  EXPECT_NE(missing.error().find(local.url("/missing")), std::string::npos) << missing.error();
  // The status and the URL belong in the message, but the text of the error page must not leak
  // into it.
  EXPECT_EQ(missing.error().find("secret"), std::string::npos);

  EXPECT_FALSE(local_http(app.limits, "GET", "http://127.0.0.1:9/", "", std::nullopt)) << "refused connection";
  EXPECT_FALSE(local_http(app.limits, "GET", "not a url", "", std::nullopt));
}

TEST_F(Relay, BodyCapIsTenMebibytes) {
  auto exact = request("GET", "/size/" + std::to_string(kCap));
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->size(), kCap);
  // Too large a body is an error, not a shortened success.
  EXPECT_FALSE(request("GET", "/size/" + std::to_string(kCap + 1)));
  // The byte FF never occurs in UTF-8, so it is replaced by U+FFFD, whose encoding is EF BF BD;
  // the three bytes sent come back as five.
  EXPECT_EQ(*request("GET", "/bad-utf8"), "a\xEF\xBF\xBDz");
}

TEST_F(Relay, OnlyHttpAndHttpsAlsoOnRedirects) {
  // Short, so that a relay that did connect gives up soon instead of waiting for a greeting.
  app.limits.relay_get = 1s;
  for (std::string scheme : {"ftp", "dict"}) {
    // Each scheme is tried directly and as the target of a redirect, since a check of the first
    // URL alone would miss the second.
    for (auto url : {other_scheme(scheme), local.url("/to-" + scheme)}) {
      auto refused = local_http(app.limits, "GET", url, "", std::nullopt);
      ASSERT_FALSE(refused) << url << " gave " << *refused;
      // The message must name the protocol: that separates a refusal by scheme from a connection
      // that merely failed or timed out.
      EXPECT_NE(refused.error().find("Protocol \"" + scheme + "\""), std::string::npos) << url << ": " << refused.error();
      EXPECT_FALSE(listener.was_contacted()) << url << " reached the listener";
    }
  }
  EXPECT_FALSE(local_http(app.limits, "GET", "file:///etc/hostname", "", std::nullopt));
  EXPECT_FALSE(request("GET", "/to-file"));
  // A redirect to http still works, so the failures above come from the scheme and not from
  // redirects being turned off.
  EXPECT_EQ(*request("GET", "/to-echo"), "{\"ok\":true}");
}

TEST_F(Relay, EachMethodHasItsOwnTimeLimit) {
  for (auto method : {"GET", "POST"}) {
    bool post = method == std::string("POST");
    // The method under test gets the short limit and the other one 5 s. If the two were mixed up,
    // the answer would arrive after 1500 ms and the request would succeed.
    app.limits.relay_get = post ? 5s : 300ms;
    app.limits.relay_post = post ? 300ms : 5s;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(request(method, "/silent")) << method;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1200ms) << method;
  }
}

#ifndef _WIN32  // proxies from the environment are libcurl's
// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  // The old value is copied before the change, since setenv may invalidate the pointer from
  // getenv. A null `value` removes the variable. Only the pointer to the name is kept, so the name
  // must outlive the object.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A model runner's key and prompt must not leave the machine through the user's proxy, whatever
// the runner's address looks like; the public address probe keeps the user's proxy.
TEST_F(Relay, RelayRequestsNeverUseTheProxyOthersDo) {
  test::LocalServer proxy;
  std::atomic<int> proxied = 0;
  // Answers every path, so any request sent through the proxy is counted and gets an address that
  // no other handler here returns.
  proxy.Fallback([&](const test::Request&, test::Response& r) {
    ++proxied;
    r.set_content("198.51.100.9", "text/plain");
  });
  proxy.start();
  app.limits.relay_get = 3s;
  const std::string port = local.url("").substr(local.url("").rfind(':') + 1);
  const auto get = [&](const std::string& url) {
    auto answer = local_http(app.limits, "GET", url, "", "key");
    return answer ? *answer : "failed: " + answer.error();
  };
  ScopedEnv http_proxy("http_proxy", proxy.url("").c_str());
  // Both spellings are removed, because an exemption inherited from the environment could keep
  // local hosts off the proxy and hide a relay that uses it.
  ScopedEnv no_proxy("no_proxy", nullptr);
  ScopedEnv no_proxy_upper("NO_PROXY", nullptr);
  for (auto host : {"127.0.0.1", "localhost", "0.0.0.0", "[::ffff:127.0.0.1]"})
    EXPECT_EQ(get("http://" + std::string(host) + ":" + port + "/echo"), "{\"ok\":true}") << host;
  // Nothing answers there: the request fails on its own instead of reaching the proxy.
  for (auto host : {"127.0.0.2", "[::1]", "runner.invalid"})
    EXPECT_TRUE(get("http://" + std::string(host) + ":" + port + "/echo").starts_with("failed")) << host;
  EXPECT_EQ(proxied, 0);
  // Names under .invalid never resolve, so this answer can only have come through the proxy.
  app.public_ip_service = "http://address.invalid/ip";
  EXPECT_EQ(public_ip(app), "198.51.100.9");
  EXPECT_EQ(proxied, 1);
}
#endif

// A runner's key is for that runner alone: it does not follow a redirect to another host or port.
TEST_F(Relay, TheBearerKeyStaysWithItsOriginOnRedirects) {
  // The second case changes only the port and the third only the host name, so both parts of the
  // origin are tested separately. The first shows that the key survives a redirect within the
  // origin.
  struct Case {
    std::string path;
    std::optional<std::string> authorization;
  } cases[] = {{"/to-echo", "Bearer key"}, {"/to-other-port", std::nullopt}, {"/to-localhost", std::nullopt}};
  for (const auto& c : cases) {
    {
      // Clears the previous case's record, so an old header cannot pass for a new one. The inner
      // block releases the lock before the request, whose handler takes it.
      std::lock_guard guard(lock);
      seen = {};
    }
    auto body = request("GET", c.path, "key");
    ASSERT_TRUE(body) << c.path << ": " << body.error();
    EXPECT_EQ(*body, "{\"ok\":true}") << c.path;
    std::lock_guard guard(lock);
    EXPECT_EQ(seen.method, "GET") << c.path;
    EXPECT_EQ(seen.authorization, c.authorization) << c.path;
  }
}

// public_ip reports no error: a bad status, a refused connection and a timeout all give the empty
// string.
TEST_F(Relay, PublicAddressIsTheTrimmedBodyOrEmpty) {
  app.public_ip_service = local.url("/ip");
  EXPECT_EQ(public_ip(app), "203.0.113.7");
  app.public_ip_service = local.url("/ip-broken");
  EXPECT_EQ(public_ip(app), "");
  app.public_ip_service = "http://127.0.0.1:9/";
  EXPECT_EQ(public_ip(app), "");
  app.public_ip_service = local.url("/silent");
  app.limits.public_ip = 300ms;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(public_ip(app), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1200ms);
}

}  // namespace
}  // namespace talvo
