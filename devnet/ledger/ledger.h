// The devnet's coin set and transaction history, with the network's acceptance rules.
#pragma once

#include "transaction.h"

#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace talvo::devnet {

struct Coin {
  std::string address;
  Outpoint outpoint;
  std::uint64_t amount = 0;
  Bytes script;  // always pay-to-public-key, version 0
  std::uint64_t daa_score = 0;
};

struct HistoryInput {
  Outpoint previous;
  std::string address;
  std::uint64_t amount = 0;
};

struct HistoryOutput {
  std::uint64_t amount = 0;
  Bytes script;
  std::string address;
};

struct TxRecord {
  Key32 id{};
  std::int64_t block_time_ms = 0;
  std::uint64_t daa_score = 0;
  std::vector<HistoryInput> inputs;
  std::vector<HistoryOutput> outputs;
};

// A refused transaction or request; what() is the `detail` text the client sees.
struct Rejected : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Thread-safe: every member takes the one lock.
class Ledger {
 public:
  // Mints `count` coins of `amount` to a standard address in one input-less transaction.
  Key32 fund(const std::string& address, std::uint64_t amount, std::uint32_t count,
             std::uint64_t daa_score, std::int64_t time_ms);

  // Checks every rule, then spends the inputs and creates the outputs; throws Rejected.
  Key32 submit(const Transaction& tx, std::uint64_t daa_score, std::int64_t time_ms);

  std::uint64_t balance(const std::string& address) const;
  std::vector<Coin> coins(const std::string& address) const;
  // Newest first.
  std::vector<TxRecord> history(const std::string& address, std::size_t offset, std::size_t limit) const;
  std::optional<TxRecord> transaction(const Key32& id) const;

 private:
  Key32 record(TxRecord rec, const std::vector<Coin>& created);

  mutable std::mutex mutex_;
  std::map<Outpoint, Coin> unspent_;
  std::unordered_map<std::string, std::set<Outpoint>> unspent_by_address_;
  // Kept as coins come and go, so a balance lookup costs the same for one coin as for 100,000.
  std::unordered_map<std::string, std::uint64_t> balance_by_address_;
  std::vector<TxRecord> transactions_;
  std::map<Key32, std::size_t> transaction_index_;
  std::unordered_map<std::string, std::vector<std::size_t>> history_by_address_;
  std::uint64_t fundings_ = 0;
  std::uint64_t supply_ = 0;
};

}  // namespace talvo::devnet
