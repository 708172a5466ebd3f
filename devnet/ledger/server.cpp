/*
 * Serves a Ledger over HTTP. A request first passes before(), which may answer it on the spot (a
 * preflight, a refused control request, an injected fault); otherwise the matching Routes method
 * checks the path, query or body, calls the ledger, clock or fault settings, and replies. Bad
 * input is either refused directly or thrown as Rejected, and the exception handler turns the
 * latter into the same `detail` JSON. Handlers run on several pool threads at once and share one
 * DevnetState, where stats_mutex guards the request counts. install_routes ties it all to the
 * server and must run before listening starts.
 */
#include "server.h"

#include "address.h"
#include "genesis.h"
#include "submit_body.h"

#include "devnet_tool.h"

#include <charconv>

namespace talvo::devnet {
namespace {

using nlohmann::json;
constexpr const char* kJson = "application/json";

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch()).count();
}

void reply(httplib::Response& res, const json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), kJson);
}

// Sends a failure in the one shape the other error paths here also use, so a client can read
// `detail` whatever went wrong.
void refuse(httplib::Response& res, const std::string& detail, int status = 400) {
  reply(res, {{"detail", detail}}, status);
}

// The canonical (lower-case) form of a standard address in a path, or nothing.
std::optional<std::string> path_address(const httplib::Request& req) {
  // Group 1 of the route pattern is the address segment. Decoding and encoding again means that
  // lookups use one spelling per address, which matters because the ledger's per-address maps are
  // keyed by string.
  auto key = standard_address_key(req.matches[1].str());
  if (!key) return std::nullopt;
  return encode_address(kAddressPrefix, *key, 0);
}

// A missing parameter gives the fallback, and a number above `max` is lowered to it rather than
// refused: limit=900 becomes 500 in history().
std::size_t query_number(const httplib::Request& req, const char* name, std::size_t fallback,
                         std::size_t max) {
  if (!req.has_param(name)) return fallback;
  auto text = req.get_param_value(name);
  std::size_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it can't use, so the end check refuses "12a". An empty
  // value, a minus sign and a number too large for size_t all set ec and are refused too.
  if (ec != std::errc() || end != text.data() + text.size()) throw Rejected(std::string(name) + " must be a number");
  return std::min(v, max);
}

// A request's JSON body; malformed or too deeply nested bodies are refused.
json read_body(const httplib::Request& req) {
  json body = ::devnet::parse_json(req.body);
  // The parser reports failure through a discarded value, which must be caught here, before a
  // caller looks up fields in it.
  if (body.is_discarded()) throw Rejected("body is not JSON");
  return body;
}

bool is_control(const httplib::Request& req) { return req.path.starts_with("/_devnet/"); }

// One instance serves all requests and keeps nothing of its own between them; whatever lasts is in
// the DevnetState behind s_.
class Routes {
 public:
  explicit Routes(DevnetState& s) : s_(s) {}

  // Amounts and scores as bare integers, or as digit strings when that format is switched on.
  json number(std::uint64_t v) const {
    return s_.faults.string_numbers() ? json(std::to_string(v)) : json(v);
  }

  // Builds the transaction JSON shared by history, the single lookup and the explorer page.
  // Without `resolve`, the address and amount of each input stay present but null, so the shape of
  // the object is the same either way.
  json record_json(const TxRecord& rec, bool resolve) const {
    json inputs = json::array(), outputs = json::array();
    for (std::size_t i = 0; i < rec.inputs.size(); ++i) {
      const auto& in = rec.inputs[i];
      inputs.push_back({{"index", i},
                        {"previous_outpoint_hash", to_hex(in.previous.transaction_id)},
                        {"previous_outpoint_index", in.previous.index},
                        {"previous_outpoint_address", resolve ? json(in.address) : json()},
                        {"previous_outpoint_amount", resolve ? number(in.amount) : json()}});
    }
    for (std::size_t i = 0; i < rec.outputs.size(); ++i) {
      const auto& out = rec.outputs[i];
      outputs.push_back({{"index", i},
                         {"amount", number(out.amount)},
                         {"script_public_key", to_hex(out.script)},
                         {"script_public_key_address", out.address},
                         {"script_public_key_type", "pubkey"}});
    }
    return {{"transaction_id", to_hex(rec.id)},        {"block_time", rec.block_time_ms},
            {"is_accepted", true},                     {"accepting_block_blue_score", number(rec.daa_score)},
            {"inputs", inputs},                        {"outputs", outputs}};
  }

  void balance(const httplib::Request& req, httplib::Response& res) const {
    auto address = path_address(req);
    if (!address) return refuse(res, "invalid address");
    reply(res, {{"address", *address}, {"balance", number(s_.ledger.balance(*address))}});
  }

  // Written as text directly: a miner's address holds 100,000 coins, and a JSON tree of them took
  // the ledger seconds to build where the text takes milliseconds.
  void utxos(const httplib::Request& req, httplib::Response& res) const {
    auto address = path_address(req);
    if (!address) return refuse(res, "invalid address");
    const auto coins = s_.ledger.coins(*address);
    std::string out = "[";
    // Reserves about 400 bytes for each coin up front, so that a long list doesn't keep regrowing
    // and copying the string.
    out.reserve(coins.size() * 400 + 2);
    for (const auto& c : coins) {
      // Only the opening bracket is there before the first coin, so a size above 1 means that a
      // separator is due. An address without coins gives "[]".
      if (out.size() > 1) out += ',';
      // The text is joined without JSON escaping, so a field added here must not be able to hold
      // quotes or backslashes. Amounts go through number().dump(), which supplies the quotes
      // itself when string numbers are on.
      out += R"({"address":")" + c.address + R"(","outpoint":{"transactionId":")" + to_hex(c.outpoint.transaction_id) +
             R"(","index":)" + std::to_string(c.outpoint.index) + R"(},"utxoEntry":{"amount":)" + number(c.amount).dump() +
             R"(,"scriptPublicKey":{"version":0,"scriptPublicKey":")" + to_hex(c.script) +
             R"("},"blockDaaScore":)" + number(c.daa_score).dump() + R"(,"isCoinbase":false}})";
    }
    out += ']';
    res.status = 200;
    res.set_content(std::move(out), kJson);
  }

  void history(const httplib::Request& req, httplib::Response& res) const {
    auto address = path_address(req);
    if (!address) return refuse(res, "invalid address");
    // Fifty records by default and 500 at most, which bounds the size of one answer; a client
    // reaches older records by raising offset, which has no cap.
    const std::size_t limit = query_number(req, "limit", 50, 500);
    const std::size_t offset = query_number(req, "offset", 0, SIZE_MAX);
    const std::string resolve = req.has_param("resolve_previous_outpoints")
                                    ? req.get_param_value("resolve_previous_outpoints") : "no";
    // Only "light" and "full" fill in the previous outpoints, and both give the same answer; other
    // values act like "no".
    json out = json::array();
    for (const auto& rec : s_.ledger.history(*address, offset, limit))
      out.push_back(record_json(rec, resolve == "light" || resolve == "full"));
    reply(res, out);
  }

  void blockdag(httplib::Response& res) const {
    // Read once, because the clock may move between two calls and the counts must agree with the
    // score in the same answer.
    const auto daa = s_.clock.now();
    reply(res, {{"networkName", "talvo-devnet"},
                {"blockCount", daa + 1},
                {"headerCount", daa + 1},
                {"difficulty", 1.25e6},
                {"pastMedianTime", now_ms()},
                {"virtualDaaScore", number(daa)}});
  }

  void blue_score(httplib::Response& res) const {
    // Stays a bare integer even when string numbers are on, unlike virtualDaaScore in blockdag(),
    // which goes through number().
    reply(res, {{"blueScore", s_.clock.now()}});
  }

  // A malformed body and a broken ledger rule both surface as Rejected, so neither needs handling
  // here: the exception handler answers 400 with the reason.
  void submit(const httplib::Request& req, httplib::Response& res) const {
    Key32 id = s_.ledger.submit(parse_submit_body(read_body(req)), s_.clock.now(), now_ms());
    reply(res, {{"transactionId", to_hex(id)}});
  }

  void transaction(const httplib::Request& req, httplib::Response& res) const {
    // Both routes that lead here admit exactly 64 hex digits, which decode to the 32 bytes of the
    // key. A looser pattern would need a check before the dereference and the copy.
    auto id = from_hex(req.matches[1].str());
    Key32 key{};
    std::copy(id->begin(), id->end(), key.begin());
    auto rec = s_.ledger.transaction(key);
    if (!rec) return refuse(res, "transaction not found", 404);
    reply(res, record_json(*rec, true));
  }

  // A bare page for the wallet's "view in explorer" link; every shown value is hex, digits or an
  // address, none of which can carry markup.
  void explorer_page(const httplib::Request& req, httplib::Response& res) const {
    // Reuses the JSON handler and then reads its result back out of res.body. On a 404 the JSON
    // refusal is left in place as the answer.
    transaction(req, res);
    if (res.status != 200) return;
    json tx = json::parse(res.body);
    std::string html = "<!doctype html><meta charset=utf-8><title>devnet transaction</title><pre>";
    html += "transaction " + tx["transaction_id"].get<std::string>() + "\n\ninputs\n";
    for (const auto& in : tx["inputs"])
      html += "  " + in["previous_outpoint_address"].get<std::string>() + "  " + in["previous_outpoint_amount"].dump() + "\n";
    html += "\noutputs\n";
    for (const auto& out : tx["outputs"])
      html += "  " + out["script_public_key_address"].get<std::string>() + "  " + out["amount"].dump() + "\n";
    // Replaces the JSON body and content type that transaction() set.
    res.set_content(html + "</pre>", "text/html; charset=utf-8");
  }

  void faults(const httplib::Request& req, httplib::Response& res) const {
    // Serves GET and POST alike: a POST first applies the changes, then both reply with the
    // settings now in force.
    if (req.method == "POST") s_.faults.update(read_body(req));
    reply(res, s_.faults.settings());
  }

  // {"advance": N} moves the score on; {"rate": R} sets the score's speed per second.
  void daa(const httplib::Request& req, httplib::Response& res) const {
    json body = read_body(req);
    if (body.contains("rate")) s_.clock.set_rate(body.at("rate").get<double>());
    if (body.contains("advance")) {
      // A negative number parses as signed and 1.5 as a float, so both fail this test. Without it,
      // get() would convert them silently, and -1 would become a huge jump.
      if (!body.at("advance").is_number_unsigned()) throw Rejected("advance must be a non-negative integer");
      s_.clock.advance(body.at("advance").get<std::uint64_t>());
    }
    reply(res, {{"virtualDaaScore", s_.clock.now()}, {"rate", s_.clock.rate()}});
  }

  // The "funds" array of a genesis document, applied now.
  void fund(const httplib::Request& req, httplib::Response& res) const {
    // The body is the bare array, not an object with a "funds" key. It is parsed as a whole before
    // apply_funds runs, so a batch that fails to parse leaves the ledger untouched.
    auto batches = parse_funds(read_body(req));
    json ids = json::array();
    for (const auto& id : apply_funds(s_.ledger, batches, s_.clock.now(), now_ms())) ids.push_back(to_hex(id));
    reply(res, {{"transactionIds", ids}});
  }

  void stats(httplib::Response& res) const {
    // Held until the reply is built, since the map is both summed and copied into the JSON while
    // other threads may be counting.
    std::lock_guard lock(s_.stats_mutex);
    std::uint64_t total = 0;
    for (const auto& [path, n] : s_.requests_by_path) total += n;
    reply(res, {{"requests", total}, {"byPath", s_.requests_by_path}});
  }

  // CORS for the page's own origin and browsers; faults for every API request.
  httplib::Server::HandlerResponse before(const httplib::Request& req, httplib::Response& res) const {
    // Control requests leave before the counting and the fault decision, so a test can still
    // switch off a fault such as a hang that hits every API request.
    if (is_control(req)) {
      // No CORS here, and JSON only, so no web page can reach the controls through a browser.
      if (req.method == "POST" && req.get_header_value("Content-Type").find(kJson) != 0) {
        refuse(res, "control requests must be application/json", 415);
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    // Set before any fault is chosen, so that a page can also read the injected errors instead of
    // seeing just a blocked response.
    res.set_header("Access-Control-Allow-Origin", "*");
    // Browsers accept Brotli, which httplib then writes at its slowest setting: 6 s for the 4 MB coin
    // list of 10,000 coins. Answers go out in gzip, as an explorer's usually do. The request is the
    // server's own object, handed here read-only.
    auto& headers = const_cast<httplib::Headers&>(req.headers);
    if (auto it = headers.find("Accept-Encoding"); it != headers.end())
      it->second = it->second.find("gzip") != std::string::npos ? "gzip" : "";
    // Preflights are answered before the counter and the faults, so they don't show up in the
    // stats or use up a fault decision.
    if (req.method == "OPTIONS") {
      res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
      if (req.has_header("Access-Control-Request-Private-Network"))  // a public page calling this local server
        res.set_header("Access-Control-Allow-Private-Network", "true");
      res.status = 204;
      return httplib::Server::HandlerResponse::Handled;
    }
    {
      // The inner scope releases the lock before the fault decision. Held through hold() below, it
      // would block every other API request and the stats for as long as the hang lasts.
      std::lock_guard lock(s_.stats_mutex);
      ++s_.requests_by_path[req.path];
    }
    FaultDecision d = s_.faults.decide();
    switch (d.kind) {
      case FaultDecision::pass:
        return httplib::Server::HandlerResponse::Unhandled;
      case FaultDecision::status:
        refuse(res, "injected fault " + std::to_string(d.code), d.code);
        break;
      // A success status with an HTML body, so a client that trusts the status alone fails when it
      // parses the JSON.
      case FaultDecision::non_json:
        res.status = 200;
        res.set_content("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
        break;
      case FaultDecision::hang:
        // Keeps this pool thread until hold() returns; only then does the client get its 503.
        s_.faults.hold();
        refuse(res, "released from hang", 503);
        break;
    }
    return httplib::Server::HandlerResponse::Handled;
  }

 private:
  // A reference, so the const methods above can still change the ledger, clock and faults. The
  // state must outlive the server; main declares it first.
  DevnetState& s_;
};

}  // namespace

void install_routes(httplib::Server& server, DevnetState& state) {
  // Each handler holds a copy of this pointer, which keeps the Routes object alive after
  // install_routes returns.
  auto routes = std::make_shared<Routes>(state);
  // Adapts a member function with the (req, res) signature to a handler. Methods that take only
  // the response are registered by hand below.
  auto get = [&](const char* pattern, auto member) {
    server.Get(pattern, [routes, member](const httplib::Request& req, httplib::Response& res) {
      ((*routes).*member)(req, res);
    });
  };
  auto post = [&](const char* pattern, auto member) {
    server.Post(pattern, [routes, member](const httplib::Request& req, httplib::Response& res) {
      ((*routes).*member)(req, res);
    });
  };
  get(R"(/addresses/([^/]+)/balance)", &Routes::balance);
  get(R"(/addresses/([^/]+)/utxos)", &Routes::utxos);
  get(R"(/addresses/([^/]+)/full-transactions)", &Routes::history);
  server.Get("/info/blockdag", [routes](const httplib::Request&, httplib::Response& res) { routes->blockdag(res); });
  server.Get("/info/virtual-chain-blue-score",
             [routes](const httplib::Request&, httplib::Response& res) { routes->blue_score(res); });
  post("/transactions", &Routes::submit);
  get(R"(/transactions/([0-9a-fA-F]{64}))", &Routes::transaction);
  get(R"(/explorer/txs/([0-9a-fA-F]{64}))", &Routes::explorer_page);
  get("/_devnet/faults", &Routes::faults);
  post("/_devnet/faults", &Routes::faults);
  post("/_devnet/daa", &Routes::daa);
  post("/_devnet/fund", &Routes::fund);
  server.Get("/_devnet/stats", [routes](const httplib::Request&, httplib::Response& res) { routes->stats(res); });

  server.set_pre_routing_handler(
      [routes](const httplib::Request& req, httplib::Response& res) { return routes->before(req, res); });
  // Rejected must be caught before std::exception, its base, or its message would gain the "bad
  // request: " prefix. Other exceptions, such as a JSON type error from get(), also end as a 400.
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
    try {
      std::rethrow_exception(ep);
    } catch (const Rejected& e) {
      refuse(res, e.what());
    } catch (const std::exception& e) {
      refuse(res, std::string("bad request: ") + e.what());
    }
  });
  // Runs for refusals made above as well, so it fills in a body only where there is none, as for
  // an unknown path.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) refuse(res, "not found", res.status);
  });
}

}  // namespace talvo::devnet
