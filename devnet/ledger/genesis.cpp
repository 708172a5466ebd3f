/*
 * Turns a JSON funding list into coins on the ledger in two stages. parse_funds checks the
 * entries, resolves each to one or more addresses and crosses these with the entry's coin batches,
 * without touching a ledger. apply_funds then mints the flat batch list, splitting a batch into
 * several transactions where asked. Errors from the checks here carry the position of the entry in
 * the array.
 */
#include "genesis.h"

#include "address.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace talvo::devnet {
namespace {

using nlohmann::json;

// Reads an optional integer given as a JSON number or a digit string. The fallback is returned as
// it is, without the range check.
std::uint64_t read_uint(const json& obj, const char* name, std::uint64_t fallback, std::uint64_t max,
                        const std::string& where) {
  if (!obj.contains(name)) return fallback;
  const json& v = obj.at(name);
  std::uint64_t out = 0;
  bool ok = v.is_number_unsigned();
  if (ok) out = v.get<std::uint64_t>();
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole string must be consumed: "12x" stops early and fails, as do an empty string and a
    // number too big for 64 bits.
    ok = !s.empty() && ec == std::errc() && end == s.data() + s.size();
  }
  if (!ok || out > max) throw std::runtime_error(where + name + " must be an integer up to " + std::to_string(max));
  return out;
}

// The most addresses one phrase entry may fund: each costs a key derivation at start-up.
constexpr std::uint64_t kMaxEntryAddresses = 100'000;

std::vector<std::string> entry_addresses(const json& entry, const std::string& where,
                                         std::map<std::string, Seed>& seeds) {
  // An address takes precedence: phrase, path and index fields beside it are not read.
  if (entry.contains("address")) {
    std::string address = entry.at("address").get<std::string>();
    if (!standard_address_key(address)) throw std::runtime_error(where + "not a standard talvo address");
    return {address};
  }
  if (!entry.contains("phrase")) throw std::runtime_error(where + "needs an address or a phrase");
  std::string phrase = normalise_phrase(entry.at("phrase").get<std::string>());
  auto scheme = scheme_from_name(entry.value("path", "standard"));
  if (!scheme) throw std::runtime_error(where + "path must be standard or legacy");
  auto chain = static_cast<std::uint32_t>(read_uint(entry, "chain", 0, 1, where));
  auto index = static_cast<std::uint32_t>(read_uint(entry, "index", 0, kHardened - 1, where));
  auto count = static_cast<std::uint32_t>(read_uint(entry, "addresses", 1, kMaxEntryAddresses, where));
  // Written as a subtraction so that no sum can wrap; testing for 0 first refuses an empty range.
  // With count 2 the highest allowed index is 0x7ffffffe.
  if (count == 0 || index > kHardened - count) throw std::runtime_error(where + "addresses must stay below the hardened indexes");
  // Stretching a phrase is slow, so each seed is computed once per call. The key is the normalised
  // phrase, so entries that differ only in case or spacing share it.
  if (!seeds.contains(phrase)) seeds.emplace(phrase, phrase_seed(phrase));
  std::vector<std::string> out;
  for (std::uint32_t k = 0; k < count; ++k) out.push_back(address_from_priv(derive_key(seeds.at(phrase), *scheme, chain, index + k)));
  return out;
}

}  // namespace

std::vector<CoinBatch> parse_funds(const json& funds) {
  if (!funds.is_array()) throw std::runtime_error("funds must be an array");
  std::map<std::string, Seed> seeds;
  std::vector<CoinBatch> out;
  for (std::size_t i = 0; i < funds.size(); ++i) {
    const std::string where = "funds[" + std::to_string(i) + "]: ";
    const json& entry = funds[i];
    if (!entry.is_object() || !entry.contains("coins") || !entry.at("coins").is_array())
      throw std::runtime_error(where + "needs a coins array");
    const auto addresses = entry_addresses(entry, where, seeds);
    for (const json& c : entry.at("coins")) {
      if (!c.is_object()) throw std::runtime_error(where + "each coin batch is an object");
      if (!c.contains("amount")) throw std::runtime_error(where + "each coin batch needs an amount");
      CoinBatch batch;
      // The fallback is never used, as a missing amount was refused just above.
      batch.amount = read_uint(c, "amount", 0, std::numeric_limits<std::uint64_t>::max(), where);
      batch.count = static_cast<std::uint32_t>(read_uint(c, "count", 1, 1'000'000, where));
      // The fallback is the default age from CoinBatch itself.
      batch.age = read_uint(c, "age", batch.age, std::numeric_limits<std::uint64_t>::max(), where);
      batch.per_transaction = static_cast<std::uint32_t>(read_uint(c, "perTransaction", 0, 1'000'000, where));
      // Each address gets the full batch, not a share of it: 2000 addresses with a count of 50
      // make 100,000 coins.
      for (const auto& address : addresses) {
        batch.address = address;
        out.push_back(batch);
      }
    }
  }
  return out;
}

std::vector<Key32> apply_funds(Ledger& ledger, const std::vector<CoinBatch>& batches, std::uint64_t now,
                               std::int64_t time_ms) {
  std::vector<Key32> ids;
  for (const auto& b : batches) {
    // Must come before now - b.age, which would wrap for a coin older than the score.
    if (b.age > now) throw Rejected("coin age " + std::to_string(b.age) + " exceeds the DAA score " + std::to_string(now));
    // A count of 5 at 2 per transaction gives transactions of 2, 2 and 1 coins. A count of 0 never
    // enters the loop, so a chunk of 0 does no harm.
    const std::uint32_t chunk = b.per_transaction ? b.per_transaction : b.count;
    for (std::uint32_t done = 0; done < b.count; done += chunk)
      ids.push_back(ledger.fund(b.address, b.amount, std::min(chunk, b.count - done), now - b.age, time_ms));
  }
  return ids;
}

}  // namespace talvo::devnet
