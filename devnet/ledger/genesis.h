// Funding documents: which addresses (or phrase-derived keys) hold which coins, and how old they are.
//
//   {
//     "daaScore": 5000000,                       // starting virtual DAA score (optional)
//     "funds": [
//       { "address": "talvo:...", "coins": [ { "amount": 150000000, "age": 1000 } ] },
//       { "phrase": "word ...", "path": "legacy", "chain": 0, "index": 5,
//         "coins": [ { "amount": "5000", "count": 800, "age": 300 } ] },
//       { "phrase": "word ...", "index": 0, "addresses": 2000,
//         "coins": [ { "amount": 100000000, "count": 50, "perTransaction": 1 } ] }
//     ]
//   }
//
// amount: drib, a JSON integer or a string of decimal digits; count: coins of that amount (default
// 1); age: how far below the current DAA score the coins were created (default 1000);
// perTransaction: coins per funding transaction (default: all of the batch in one), so a miner's
// wallet of many payouts has as many history entries. addresses (phrase entries): the coins go to
// each of that many addresses from `index` on (default 1).
#pragma once

#include "ledger.h"

#include <nlohmann/json.hpp>

namespace talvo::devnet {

struct CoinBatch {
  std::string address;
  std::uint64_t amount = 0;
  std::uint32_t count = 1;
  std::uint64_t age = 1000;
  std::uint32_t per_transaction = 0;  // 0: the whole batch in one transaction
};

// Reads one "funds" array; throws std::runtime_error naming the bad entry.
std::vector<CoinBatch> parse_funds(const nlohmann::json& funds);

// Mints every batch at the DAA score `now` - age; throws Rejected if an age exceeds `now`.
std::vector<Key32> apply_funds(Ledger& ledger, const std::vector<CoinBatch>& batches, std::uint64_t now,
                               std::int64_t time_ms);

}  // namespace talvo::devnet
