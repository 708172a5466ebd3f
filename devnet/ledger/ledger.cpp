/*
 * Keeps an in-memory ledger of unspent coins and past transactions. fund mints coins from nothing
 * and submit spends existing ones after checking the whole transaction; both finish in record,
 * which updates the per-address indexes and appends to the history. The query methods read those
 * indexes and return copies. One mutex covers all of this state, and the unspent set, address sets
 * and balances must change together under it.
 */
#include "ledger.h"

#include "address.h"

#include <algorithm>
#include <limits>

namespace talvo::devnet {
namespace {

std::string outpoint_text(const Outpoint& op) {
  return to_hex(op.transaction_id) + ":" + std::to_string(op.index);
}

}  // namespace

Key32 Ledger::fund(const std::string& address, std::uint64_t amount, std::uint32_t count,
                   std::uint64_t daa_score, std::int64_t time_ms) {
  // Needs only the argument, so it runs before the lock is taken.
  auto key = standard_address_key(address);
  if (!key) throw Rejected("not a standard talvo address: " + address);
  if (count == 0) throw Rejected("coin count must be at least 1");

  std::lock_guard lock(mutex_);
  // Bounding the supply keeps every balance and input sum within 64 bits.
  if (amount && count > (std::numeric_limits<std::uint64_t>::max() - supply_) / amount)
    throw Rejected("total supply would exceed 2^64 - 1 drib");
  // The check above rules out overflow in both the product and the sum; a zero amount skips it,
  // since it divides by the amount. submit never lowers this total, so it stays an upper bound on
  // all unspent coins.
  supply_ += amount * count;
  Bytes seed(address.begin(), address.end());
  // The running number, eight bytes in little-endian, gives two otherwise equal fundings different
  // transaction ids.
  for (int shift = 0; shift < 64; shift += 8) seed.push_back(static_cast<std::uint8_t>(fundings_ >> shift));
  ++fundings_;

  TxRecord rec{blake2b_keyed("DevnetFunding", seed), time_ms, daa_score, {}, {}};
  std::vector<Coin> created;
  Bytes script = p2pk_script(*key);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Coin i is output i of the funding transaction, which is how a later input refers to it.
    created.push_back({address, {rec.id, i}, amount, script, daa_score});
    rec.outputs.push_back({amount, script, address});
  }
  return record(std::move(rec), created);
}

Key32 Ledger::submit(const Transaction& tx, std::uint64_t daa_score, std::int64_t time_ms) {
  if (tx.inputs.empty() || tx.outputs.empty()) throw Rejected("a transaction needs inputs and outputs");
  // Held from the first lookup to the final record, so two transactions spending the same coin
  // cannot both pass.
  std::lock_guard lock(mutex_);
  const SigHasher sighash(tx);
  std::set<Outpoint> seen;
  std::uint64_t in_sum = 0, out_sum = 0;
  TxRecord rec{transaction_id(tx), time_ms, daa_score, {}, {}};

  for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
    const TxInput& in = tx.inputs[i];
    const std::string where = "input " + std::to_string(i) + ": ";
    // Coins are removed only after all checks, so without this test a repeated outpoint would be
    // found again and its amount counted twice.
    if (!seen.insert(in.previous).second)
      throw Rejected(where + "spends " + outpoint_text(in.previous) + " twice");
    auto coin = unspent_.find(in.previous);
    if (coin == unspent_.end())
      throw Rejected(where + "outpoint " + outpoint_text(in.previous) + " is unknown or already spent");

    const Bytes& sig = in.signature_script;
    // The size test comes first because the later ones index into the script, and the signature is
    // cut out as bytes 1 to 64.
    if (sig.size() != 66 || sig[0] != 0x41 || sig[65] != kSigHashAll)
      throw Rejected(where + "signature script must be 66 bytes: push 65, signature, hash type 1");
    auto key = p2pk_key(coin->second.script);
    // The signed message takes in the amount and script of the coin being spent, read from the
    // ledger and not from the transaction.
    Key32 message = sighash(i, {coin->second.amount, 0, coin->second.script});
    if (!key || !verify_schnorr(std::span(sig).subspan(1, 64), message, *key))
      throw Rejected(where + "signature does not verify");

    // Cannot overflow: the inputs are distinct unspent coins, whose total the supply check in fund
    // bounds.
    in_sum += coin->second.amount;
    rec.inputs.push_back({in.previous, coin->second.address, coin->second.amount});
  }

  std::vector<Coin> created;
  for (std::uint32_t i = 0; i < tx.outputs.size(); ++i) {
    const TxOutput& out = tx.outputs[i];
    // Output values come from the sender, so each is compared with the room left before it is
    // added.
    if (out.value > std::numeric_limits<std::uint64_t>::max() - out_sum) throw Rejected("output sum overflows");
    out_sum += out.value;
    auto key = p2pk_key(out.script);
    if (out.script_version != 0 || !key)
      throw Rejected("output " + std::to_string(i) + ": script must be pay-to-public-key");
    // Outputs carry only a script, so the address to file them under is rebuilt from its key.
    std::string address = encode_address(kAddressPrefix, *key, 0);
    created.push_back({address, {rec.id, i}, out.value, out.script, daa_score});
    rec.outputs.push_back({out.value, out.script, address});
  }
  // Outputs may be lower than inputs. With 100 in and 90 out, the remaining 10 are credited to no
  // address.
  if (out_sum > in_sum)
    throw Rejected("outputs (" + std::to_string(out_sum) + ") exceed inputs (" + std::to_string(in_sum) + ")");

  // The first change to the ledger; a rejection above leaves it untouched. Each lookup succeeds
  // because the same lock was held when the inputs were checked.
  for (const auto& in : tx.inputs) {
    auto coin = unspent_.find(in.previous);
    unspent_by_address_[coin->second.address].erase(in.previous);
    balance_by_address_[coin->second.address] -= coin->second.amount;
    // Erased last, since the lines above still read the address and amount through this iterator.
    unspent_.erase(coin);
  }
  return record(std::move(rec), created);
}

// Takes no lock itself: the caller must already hold the mutex, as fund and submit do.
Key32 Ledger::record(TxRecord rec, const std::vector<Coin>& created) {
  for (const auto& coin : created) {
    unspent_by_address_[coin.address].insert(coin.outpoint);
    balance_by_address_[coin.address] += coin.amount;
    unspent_.emplace(coin.outpoint, coin);
  }
  // A set, so an address that both pays and receives gets one history entry per transaction.
  std::set<std::string> parties;
  for (const auto& in : rec.inputs) parties.insert(in.address);
  for (const auto& out : rec.outputs) parties.insert(out.address);
  // The position the record will have once appended below. The indexes store positions, so stored
  // records must never be moved or removed.
  const std::size_t at = transactions_.size();
  for (const auto& party : parties) history_by_address_[party].push_back(at);
  transaction_index_[rec.id] = at;
  transactions_.push_back(std::move(rec));
  // Read from the stored record, because rec has been moved from.
  return transactions_.back().id;
}

std::uint64_t Ledger::balance(const std::string& address) const {
  std::lock_guard lock(mutex_);
  auto it = balance_by_address_.find(address);
  // An address that was never seen has a balance of 0 rather than an error.
  return it == balance_by_address_.end() ? 0 : it->second;
}

std::vector<Coin> Ledger::coins(const std::string& address) const {
  std::lock_guard lock(mutex_);
  std::vector<Coin> out;
  if (auto it = unspent_by_address_.find(address); it != unspent_by_address_.end())
    for (const auto& op : it->second) out.push_back(unspent_.at(op));
  return out;
}

// Pages through the records from newest to oldest by reading the list backwards. With 5 entries,
// offset 1 and limit 2 return positions 3 and 2.
std::vector<TxRecord> Ledger::history(const std::string& address, std::size_t offset,
                                      std::size_t limit) const {
  std::lock_guard lock(mutex_);
  std::vector<TxRecord> out;
  auto it = history_by_address_.find(address);
  if (it == history_by_address_.end()) return out;
  const auto& list = it->second;
  // The bound on k also keeps the index from wrapping, so an offset past the end gives an empty
  // page.
  for (std::size_t k = offset; k < list.size() && out.size() < limit; ++k)
    out.push_back(transactions_[list[list.size() - 1 - k]]);
  return out;
}

std::optional<TxRecord> Ledger::transaction(const Key32& id) const {
  std::lock_guard lock(mutex_);
  auto it = transaction_index_.find(id);
  if (it == transaction_index_.end()) return std::nullopt;
  // Returns a copy, which stays valid after the lock is released and the list grows.
  return transactions_[it->second];
}

}  // namespace talvo::devnet
