// What the ledger reads from outside: submit bodies, funding documents and fault settings.
#include "address.h"
#include "faults.h"
#include "genesis.h"
#include "submit_body.h"

#include <gtest/gtest.h>

using namespace talvo::devnet;
using nlohmann::json;

namespace {

// 34 bytes in hex: 20, then 32 bytes of aa, then ac.
const std::string kScript = "20" + std::string(64, 'a') + "ac";

// Sits at the upper limits on purpose: the index is 2^32 - 1 and the amount 2^64 - 1. The
// signature script is 41, 64 bytes of cc and 01, which makes 66 bytes. Each call parses a new
// document, so a test may alter its copy freely.
json valid_body() {
  return json::parse(R"({"transaction":{"version":0,"inputs":[{"previousOutpoint":{"transactionId":")" +
                     std::string(64, 'b') + R"(","index":4294967295},"signatureScript":")" + "41" +
                     std::string(128, 'c') + "01" + R"(","sequence":0,"sigOpCount":1}],
      "outputs":[{"amount":18446744073709551615,"scriptPublicKey":{"version":0,"scriptPublicKey":")" + kScript +
                     R"("}}],"lockTime":0,"subnetworkId":")" + std::string(40, '0') + R"("},"allowOrphan":false})");
}

TEST(SubmitBody, ReadsTheExactShape) {
  Transaction tx = parse_submit_body(valid_body());
  ASSERT_EQ(tx.inputs.size(), 1u);
  EXPECT_EQ(tx.inputs[0].previous.index, 4294967295u);
  EXPECT_EQ(tx.inputs[0].signature_script.size(), 66u);
  ASSERT_EQ(tx.outputs.size(), 1u);
  // A reader that went through a double would round this amount, and one using a signed 64-bit
  // type could not hold it.
  EXPECT_EQ(tx.outputs[0].value, 18446744073709551615ULL);
  EXPECT_EQ(to_hex(tx.outputs[0].script), kScript);
}

TEST(SubmitBody, RefusesEveryDeviation) {
  // Each row spoils one field of a body that is otherwise accepted, and detail is a part of the
  // message that must come back, so a refusal for another reason fails the row. 4294967296 is one
  // past the largest index. The id ending in g has the right length but is not hex. 1.5e8 is a
  // whole number but written as a float, and 18446744073709551616 no longer fits 64 bits, so the
  // JSON library keeps it as a float too.
  const struct {
    const char* pointer;
    json value;
    const char* detail;
  } cases[] = {
      {"/allowOrphan", true, "allowOrphan"},
      {"/transaction/version", 1, "version must be 0"},
      {"/transaction/lockTime", 5, "lockTime must be 0"},
      {"/transaction/subnetworkId", "01" + std::string(38, '0'), "native subnetwork"},
      {"/transaction/inputs", json::object(), "inputs must be an array"},
      {"/transaction/inputs/0/previousOutpoint/transactionId", std::string(62, 'b'), "32 bytes"},
      {"/transaction/inputs/0/previousOutpoint/transactionId", std::string(63, 'b') + "g", "32 bytes"},
      {"/transaction/inputs/0/previousOutpoint/index", 4294967296ULL, "index must be"},
      {"/transaction/inputs/0/previousOutpoint/index", -1, "index must be"},
      {"/transaction/inputs/0/signatureScript", "41" + std::string(128, 'c'), "66 bytes"},
      {"/transaction/inputs/0/sigOpCount", 2, "sigOpCount must be 1"},
      {"/transaction/inputs/0/sequence", "0", "sequence must be"},
      {"/transaction/outputs/0/amount", 1.5e8, "amount must be"},
      {"/transaction/outputs/0/amount", "150000000", "amount must be"},
      {"/transaction/outputs/0/amount", json::parse("18446744073709551616"), "amount must be"},
      {"/transaction/outputs/0/scriptPublicKey/version", 1, "version must be 0"},
      {"/transaction/outputs/0/scriptPublicKey/scriptPublicKey", "20" + std::string(64, 'a'), "34 bytes"},
  };
  for (const auto& c : cases) {
    json body = valid_body();
    // The pointer has to name an existing member: indexing with a misspelt one would add a new
    // member and leave the valid field in place.
    body[json::json_pointer(c.pointer)] = c.value;
    try {
      parse_submit_body(body);
      ADD_FAILURE() << c.pointer << " = " << c.value.dump() << " was read";
    } catch (const Rejected& e) {
      // Any exception type other than Rejected is not caught here and fails the test.
      EXPECT_NE(std::string(e.what()).find(c.detail), std::string::npos) << c.pointer << ": " << e.what();
    }
  }
  // An absent member and a body that is not an object must also end in Rejected, not in an
  // exception of the JSON library.
  json missing = valid_body();
  missing["transaction"]["inputs"][0].erase("previousOutpoint");
  EXPECT_THROW(parse_submit_body(missing), Rejected);
  EXPECT_THROW(parse_submit_body(json::array()), Rejected);
}

TEST(Genesis, PhraseEntriesFundTheDerivedAddresses) {
  const std::string phrase = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
  json funds = json::parse(R"([
    {"address": "talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy",
     "coins": [{"amount": 5}, {"amount": "9007199254740993", "age": 0}]},
    {"phrase": "  ABANDON abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
     "path": "legacy", "chain": 1, "index": 7, "coins": [{"amount": 1000, "count": 3, "age": 250}]}
  ])");
  auto batches = parse_funds(funds);
  // One batch for each entry under "coins", not for each coin: two for the address and one for the
  // phrase, whose count of 3 stays inside its batch.
  ASSERT_EQ(batches.size(), 3u);
  // The first entry names no age, so this is the default; the second gives 0 explicitly.
  EXPECT_EQ(batches[0].age, 1000u);
  EXPECT_EQ(batches[1].amount, 9007199254740993ULL);
  // The phrase in the document has a capitalised word and extra spaces, yet must lead to the same
  // address as the plain one.
  EXPECT_EQ(batches[2].address, address_from_priv(derive_key(phrase_seed(phrase), Scheme::legacy, 1, 7)));
  EXPECT_EQ(batches[2].count, 3u);

  Ledger ledger;
  apply_funds(ledger, batches, 5000, 0);
  auto coins = ledger.coins(batches[2].address);
  ASSERT_EQ(coins.size(), 3u);
  // The score is the current one less the age: 5000 - 250 = 4750.
  EXPECT_EQ(coins[0].daa_score, 4750u);
  // An age of 5001 at score 5000 would put the coin before score 0, and an unsigned subtraction
  // would wrap round.
  EXPECT_THROW(apply_funds(ledger, {{batches[2].address, 1, 1, 5001}}, 5000, 0), Rejected);

  // The first four have empty coin lists, so the address, the phrase, the path name and the chain
  // must be checked even when there is nothing to fund. The others lack an amount, have a letter
  // after the digits, or lack the coin list.
  const char* bad[] = {
      R"([{"address": "talvo:qqqq", "coins": []}])",
      R"([{"phrase": "abandon about", "coins": []}])",
      R"([{"phrase": "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about", "path": "bip44", "coins": []}])",
      R"([{"phrase": "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about", "chain": 2, "coins": []}])",
      R"([{"address": "talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy", "coins": [{"count": 2}]}])",
      R"([{"address": "talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy", "coins": [{"amount": "12x"}]}])",
      R"([{"address": "talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy"}])",
  };
  for (const char* text : bad) EXPECT_ANY_THROW(parse_funds(json::parse(text))) << text;
}

TEST(Genesis, SpreadEntriesFundEachAddressInPayoutsOfTheirSize) {
  const std::string phrase = "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about";
  json funds = json::parse(R"([{"phrase": ")" + phrase + R"(", "index": 4, "addresses": 3,
     "coins": [{"amount": 7, "count": 5, "perTransaction": 2}, {"amount": 9}]}])");
  auto batches = parse_funds(funds);
  // Three addresses times two coin entries.
  ASSERT_EQ(batches.size(), 6u);
  const Seed seed = phrase_seed(phrase);
  Ledger ledger;
  apply_funds(ledger, batches, 5000, 0);
  for (std::uint32_t index = 4; index < 7; ++index) {
    // The document names neither path nor chain, so the standard scheme and chain 0 are the
    // defaults.
    const std::string address = address_from_priv(derive_key(seed, Scheme::standard, 0, index));
    EXPECT_EQ(ledger.balance(address), 5u * 7 + 9) << index;
    // Five coins two to a payout, then the single coin: four funding transactions.
    EXPECT_EQ(ledger.history(address, 0, 10).size(), 4u) << index;
  }
  // Index 7 is the first one past 4, 5 and 6; a balance here would mean the range runs one too
  // far.
  EXPECT_EQ(ledger.balance(address_from_priv(derive_key(seed, Scheme::standard, 0, 7))), 0u);
  EXPECT_ANY_THROW(parse_funds(json::parse(R"([{"phrase": ")" + phrase + R"(", "addresses": 0, "coins": []}])")));
}

TEST(Faults, ScriptedAnswersComeFirstThenTheSettings) {
  Faults faults(1);
  // In the queue a number means an answer with that status, and the words name the other kinds.
  // Four answers are queued and five are drawn: the fifth finds the queue empty and falls back to
  // the settings, which ask for no fault yet.
  faults.update({{"next", {429, "nonjson", "pass", 500}}});
  const FaultDecision::Kind kinds[] = {FaultDecision::status, FaultDecision::non_json, FaultDecision::pass,
                                       FaultDecision::status, FaultDecision::pass};
  const int codes[] = {429, 0, 0, 500, 0};
  for (int i = 0; i < 5; ++i) {
    auto d = faults.decide();
    EXPECT_EQ(d.kind, kinds[i]) << i;
    EXPECT_EQ(d.code, codes[i]) << i;
  }

  faults.update({{"rateLimit", 2}});
  int refused = 0;
  for (int i = 0; i < 6; ++i) refused += faults.decide().kind == FaultDecision::status;
  EXPECT_GE(refused, 3);  // at most 2 per second pass, even if the second rolls over once

  // The reset has to take effect before the other values in the same update, or it would wipe the
  // new share. A share of 1.0 makes the outcome certain, so a single draw is enough.
  faults.update({{"reset", true}, {"share500", 1.0}});
  EXPECT_EQ(faults.decide().code, 500);
  EXPECT_EQ(faults.settings()["rateLimit"], 0);

  // The share alone would be acceptable; it is paired with a refused setting so that the check at
  // the end can tell whether part of a refused update was applied.
  EXPECT_ANY_THROW(faults.update({{"share500", 0}, {"latency", 5}}));
  EXPECT_ANY_THROW(faults.update({{"share429", 1.5}}));
  EXPECT_ANY_THROW(faults.update({{"next", {"later"}}}));
  EXPECT_EQ(faults.settings()["share500"], 1.0) << "a refused update changes nothing";
}

}  // namespace
