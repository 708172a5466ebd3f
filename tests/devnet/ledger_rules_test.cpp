// The ledger's acceptance rules, with transactions signed here in C++.
#include "address.h"
#include "ledger.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace talvo::devnet;

namespace {

struct Owner {
  Key32 priv{};
  std::string address;
  Bytes script;
};

// The private key is the number n, in the last of 32 big-endian bytes. n must not be 0, which is
// not a valid secp256k1 key.
Owner owner(std::uint8_t n) {
  Owner o;
  o.priv[31] = n;
  auto key = xonly_public_key(o.priv);
  o.address = encode_address(kAddressPrefix, key, 0);
  o.script = p2pk_script(key);
  return o;
}

class LedgerRules : public ::testing::Test {
 protected:
  Ledger ledger;
  Owner alice = owner(1), bob = owner(2);

  // Returns all coins the owner now holds, including any from earlier calls.
  std::vector<Coin> fund(const Owner& o, std::uint64_t amount, std::uint32_t count) {
    ledger.fund(o.address, amount, count, 100, 0);
    return ledger.coins(o.address);
  }

  // Signs every input with the key given for it; call again after changing anything signed.
  static void sign(Transaction& tx, const std::vector<std::pair<Coin, Key32>>& spent) {
    // spent must run parallel to tx.inputs, since entry i supplies the key, amount and script for
    // input i; unsigned_spend keeps that order when given the same list.
    SigHasher sighash(tx);
    for (std::size_t i = 0; i < tx.inputs.size(); ++i) {
      const Coin& c = spent[i].first;
      Key32 aux{};
      // Fixed auxiliary bytes, different for each input, make the signatures the same on every
      // run.
      aux[0] = static_cast<std::uint8_t>(i);
      tx.inputs[i].signature_script = signature_script(sign_schnorr(spent[i].second, sighash(i, {c.amount, 0, c.script}), aux));
    }
  }

  static Transaction unsigned_spend(const std::vector<std::pair<Coin, Key32>>& spent, std::vector<TxOutput> outputs) {
    Transaction tx;
    for (const auto& [coin, key] : spent) tx.inputs.push_back({coin.outpoint, {}, 0, 1});
    tx.outputs = std::move(outputs);
    return tx;
  }
};

TEST_F(LedgerRules, AcceptedSpendMovesCoinsAndShowsInBothHistories) {
  auto coins = fund(alice, 70'000, 2);
  std::vector<std::pair<Coin, Key32>> spent = {{coins[0], alice.priv}, {coins[1], alice.priv}};
  // The inputs total 140,000 and the outputs 120,000. The remaining 20,000 is credited to nobody,
  // as a fee would be, which is why alice ends with 20,000 and not 40,000.
  Transaction tx = unsigned_spend(spent, {{100'000, 0, bob.script}, {20'000, 0, alice.script}});
  sign(tx, spent);

  Key32 id = ledger.submit(tx, 500, 1234);
  EXPECT_EQ(id, transaction_id(tx));
  EXPECT_EQ(ledger.balance(alice.address), 20'000u);
  EXPECT_EQ(ledger.balance(bob.address), 100'000u);
  auto bob_coins = ledger.coins(bob.address);
  ASSERT_EQ(bob_coins.size(), 1u);
  EXPECT_EQ(bob_coins[0].outpoint, (Outpoint{id, 0}));
  // The new coin carries the score passed to submit.
  EXPECT_EQ(bob_coins[0].daa_score, 500u);

  auto history = ledger.history(alice.address, 0, 10);
  // Funding with two coins counts as one transaction. The assertion also guards the indexing
  // below.
  ASSERT_EQ(history.size(), 2u);  // the spend (newest first), then the funding
  EXPECT_EQ(history[0].id, id);
  EXPECT_EQ(history[0].inputs.size(), 2u);
  // The address and amount of an input are not in the transaction, so the ledger must take them
  // from the coins it spent.
  EXPECT_EQ(history[0].inputs[0].address, alice.address);
  EXPECT_EQ(history[0].inputs[0].amount, 70'000u);
  EXPECT_EQ(ledger.history(bob.address, 0, 10).at(0).id, id);
  // Skipping the newest entry leaves the funding alone.
  EXPECT_EQ(ledger.history(alice.address, 1, 10).size(), 1u);
  EXPECT_TRUE(ledger.transaction(id));
}

TEST_F(LedgerRules, RefusedTransactionsChangeNothing) {
  auto coins = fund(alice, 50'000, 2);
  fund(bob, 50'000, 1);
  const std::vector<std::pair<Coin, Key32>> good = {{coins[0], alice.priv}};
  const std::vector<TxOutput> pay = {{40'000, 0, bob.script}};

  // Each case breaks one rule, and the order of signing matters. Transactions that are wrong by
  // content are signed after the change, so the signature holds and the named rule has to refuse
  // them; the tampering cases change the transaction after signing. In the 66-byte script, byte 7
  // lies inside the signature and byte 65 is the hash type.
  const struct {
    const char* name;
    std::function<Transaction()> make;
    const char* detail;
  } cases[] = {
      {"no inputs", [&] { return Transaction{}; }, "needs inputs and outputs"},
      {"no outputs", [&] { auto t = unsigned_spend(good, {}); sign(t, good); return t; }, "needs inputs and outputs"},
      {"same coin twice", [&] {
         std::vector<std::pair<Coin, Key32>> twice = {good[0], good[0]};
         auto t = unsigned_spend(twice, pay); sign(t, twice); return t; }, "twice"},
      {"unknown coin", [&] {
         auto fake = good;
         // Only the index is altered, so the outpoint has a real transaction id but names an
         // output that does not exist.
         fake[0].first.outpoint.index = 9;
         auto t = unsigned_spend(fake, pay); sign(t, fake); return t; }, "unknown or already spent"},
      {"another owner's key", [&] {
         std::vector<std::pair<Coin, Key32>> wrong = {{coins[0], bob.priv}};
         auto t = unsigned_spend(wrong, pay); sign(t, wrong); return t; }, "does not verify"},
      {"signature byte changed", [&] {
         auto t = unsigned_spend(good, pay); sign(t, good); t.inputs[0].signature_script[7] ^= 1; return t; }, "does not verify"},
      {"output changed after signing", [&] {
         auto t = unsigned_spend(good, pay); sign(t, good); t.outputs[0].value -= 1; return t; }, "does not verify"},
      {"hash type 2", [&] {
         auto t = unsigned_spend(good, pay); sign(t, good); t.inputs[0].signature_script[65] = 2; return t; }, "hash type 1"},
      {"short signature script", [&] {
         auto t = unsigned_spend(good, pay); sign(t, good); t.inputs[0].signature_script.pop_back(); return t; }, "66 bytes"},
      {"outputs exceed inputs", [&] {
         // One more than the single 50,000 coin being spent.
         auto t = unsigned_spend(good, {{50'001, 0, bob.script}}); sign(t, good); return t; }, "exceed"},
      {"output sum overflows", [&] {
         // The sum wraps to 1 in 64 bits, well below 50,000, so a plain addition would let these
         // outputs through the comparison with the inputs.
         auto t = unsigned_spend(good, {{std::numeric_limits<std::uint64_t>::max(), 0, bob.script}, {2, 0, bob.script}});
         sign(t, good); return t; }, "overflows"},
      {"output not pay-to-public-key", [&] {
         Bytes script = bob.script;
         script.back() = 0xad;
         auto t = unsigned_spend(good, {{1000, 0, script}}); sign(t, good); return t; }, "pay-to-public-key"},
      {"output script version 1", [&] {
         auto t = unsigned_spend(good, {{1000, 1, bob.script}}); sign(t, good); return t; }, "pay-to-public-key"},
  };
  for (const auto& c : cases) {
    try {
      ledger.submit(c.make(), 500, 0);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const Rejected& e) {
      EXPECT_NE(std::string(e.what()).find(c.detail), std::string::npos) << c.name << ": " << e.what();
    }
    // Run after each case, so a refusal that had already removed a coin or added an output is
    // pinned to the case that did it.
    EXPECT_EQ(ledger.balance(alice.address), 100'000u) << c.name;
    EXPECT_EQ(ledger.coins(bob.address).size(), 1u) << c.name;
  }

  auto t = unsigned_spend(good, pay);
  sign(t, good);
  // The coin used in the refused cases is still spendable, so none of them marked it as spent.
  ledger.submit(t, 500, 0);
  EXPECT_THROW(ledger.submit(t, 501, 0), Rejected) << "a coin spent once cannot be spent again";
}

TEST_F(LedgerRules, SupplyStaysWithin64Bits) {
  const auto max = std::numeric_limits<std::uint64_t>::max();
  fund(alice, max - 10, 1);
  // 10 units are left below the 64-bit limit, so 11 is the smallest amount that must be refused.
  EXPECT_THROW(ledger.fund(bob.address, 11, 1, 0, 0), Rejected);
  // 2^62 times 8 is 2^65, which wraps to 0 in 64 bits: the multiplication needs its own overflow
  // check, as a wrapped total would seem to fit.
  EXPECT_THROW(ledger.fund(bob.address, 1ULL << 62, 8, 0, 0), Rejected);
  // Two coins of 5 fill the remaining 10 exactly, so the limit itself is allowed. It also shows
  // that the refused calls used up none of the room.
  fund(bob, 5, 2);
  EXPECT_EQ(ledger.balance(alice.address), max - 10);
  EXPECT_THROW(ledger.fund("talvo:nope", 1, 1, 0, 0), Rejected);
}

}  // namespace
