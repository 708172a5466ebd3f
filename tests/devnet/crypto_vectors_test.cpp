// The devnet's own crypto core against published vectors and values computed elsewhere.
#include "address.h"
#include "keys.h"
#include "transaction.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace talvo::devnet;

namespace {

Bytes unhex(std::string_view text) { return from_hex(text).value(); }

// Expects exactly 64 hex digits: the copy takes as many bytes as were decoded and does not compare
// them with the array's size. The fixture's message column must therefore hold 32-byte messages.
Key32 key32(std::string_view text) {
  Key32 out;
  auto b = unhex(text);
  std::copy(b.begin(), b.end(), out.begin());
  return out;
}

// Knows no quoting. An empty cell in the middle is kept, as the test below needs for rows without
// a secret key, but one at the very end is lost: "a,,b" gives three cells and "a," gives one.
std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

}  // namespace

TEST(Bip340, OfficialVectorsVerifyAndSign) {
  std::ifstream csv(TALVO_FIXTURES "/bip340-vectors.csv");
  ASSERT_TRUE(csv) << "missing fixture";
  std::string line;
  std::getline(csv, line);  // header
  int rows = 0;
  while (std::getline(csv, line)) {
    // Commas inside a trailing comment only add cells after the seventh, which are not read.
    auto c = split_csv(line);  // index, secret key, public key, aux_rand, message, signature, result
    ASSERT_GE(c.size(), 7u) << line;
    ++rows;
    bool expected = c[6] == "TRUE";
    EXPECT_EQ(verify_schnorr(unhex(c[5]), key32(c[4]), unhex(c[2])), expected) << "vector " << c[0];
    // Rows without a secret key can only be verified. With one, the signature must match byte for
    // byte, because BIP340 signing is deterministic once the auxiliary randomness is given.
    if (!c[1].empty()) {
      Key32 sk = key32(c[1]);
      EXPECT_EQ(to_hex(xonly_public_key(sk)), to_hex(unhex(c[2]))) << "vector " << c[0];
      auto sig = sign_schnorr(sk, key32(c[4]), key32(c[3]));
      EXPECT_EQ(to_hex(sig), to_hex(unhex(c[5]))) << "vector " << c[0];
    }
  }
  // A cut-off fixture would otherwise pass with few or no comparisons made.
  EXPECT_GE(rows, 15);
}

TEST(AddressCodec, WorkedExampleAndFailures) {
  Bytes payload(32);
  for (int i = 0; i < 32; ++i) payload[i] = static_cast<std::uint8_t>(i);
  const std::string text = "talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy";
  EXPECT_EQ(encode_address("talvo", payload, 0), text);

  // The prefix is put in capitals too, and the decoder must give it back in small letters.
  std::string upper = text;
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto decoded = decode_address(upper);
  EXPECT_EQ(decoded.prefix, "talvo");
  EXPECT_EQ(decoded.version, 0);
  EXPECT_EQ(decoded.payload, payload);

  std::string changed = text;
  // Position 10 is the fifth character after "talvo:", a z here, so it becomes q. Both letters
  // belong to the alphabet, so the checksum has to catch the change and not the character test.
  changed[10] = changed[10] == 'q' ? 'p' : 'q';
  // The checksum covers the prefix, so swapping in "other:" breaks it although the rest is intact.
  // A bare "talvo:" is reported the same way, while a missing colon and an empty prefix share one
  // error. The last two rows put b and 1, which are outside the alphabet, at the end and at the
  // start of the data.
  const struct {
    std::string text, error;
  } failures[] = {
      {changed, "checksum failed"},
      {"other:" + text.substr(6), "checksum failed"},
      {"talvo:", "checksum failed"},
      {text.substr(6), "no prefix"},
      {":" + text.substr(6), "no prefix"},
      {"talvo:qqqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdb", "bad char"},
      {"talvo:1qqqzqsrqszsvpcgpy9qkrqdpc83qygjzv2p29shrqv35xcur50p7ynqr8tdy", "bad char"},
  };
  for (const auto& f : failures) {
    try {
      decode_address(f.text);
      ADD_FAILURE() << f.text << " decoded";
    } catch (const AddressError& e) {
      EXPECT_EQ(e.what(), f.error) << f.text;
    }
  }
  // A key comes back only for the app's prefix, version 0 and a 32-byte payload. The three lines
  // after this break one condition each, with checksums that encode_address made to match, so
  // decoding itself cannot be the reason for the refusal.
  EXPECT_EQ(standard_address_key(text), payload);
  EXPECT_FALSE(standard_address_key(encode_address("talvo", payload, 1)));
  EXPECT_FALSE(standard_address_key(encode_address("talvo", Bytes(33, 7), 0)));
  EXPECT_FALSE(standard_address_key(encode_address("other", payload, 0)));
}

TEST(Bip39, SeedOfNormalisedPhrase) {
  // Empty passphrase; computed with CPython's hashlib.pbkdf2_hmac.
  const std::string want =
      "5eb00bbddcf069084889a8ab9155568165f5c453ccb85e70811aaed6f6da5fc19a5ac40b389cd370d086206dec8aa6c43daea6690f20ad3d8d48b2d2ce9e38e4";
  EXPECT_EQ(to_hex(phrase_seed("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about")), want);
  // Capitals, outer spaces, doubled spaces, a tab and a line feed must all fold to the plain
  // phrase before hashing, or the same words would give another seed.
  EXPECT_EQ(to_hex(phrase_seed("  Abandon abandon\tabandon abandon abandon abandon\nabandon abandon abandon abandon  abandon ABOUT ")), want);
  // A phrase with too few words is refused, as is an empty one, where hashing it would quietly
  // give a seed for a different wallet.
  EXPECT_THROW(phrase_seed("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"), KeyError);
  EXPECT_THROW(phrase_seed(""), KeyError);
}

TEST(Bip32, TestVector1StandardChain) {
  // Private keys and chain codes of BIP32 test vector 1 (decoded from its xprv strings).
  const struct {
    std::uint32_t step;
    const char *chain_code, *key;
  } chain[] = {
      {0 | kHardened, "47fdacbd0f1097043b78c63c20c34ef4ed9a111d980047ad16282c7ae6236141", "edb2e14f9ee77d26dd93b4ecede8d16ed408ce149b6cd80b0715a2d911a0afea"},
      {1, "2a7857631386ba23dacac34180dd1983734e444fdbf774041578e9b6adb37c19", "3c6cb8d0f6a264c91ea8b5030fadaa8e538b020f0a387421a12de9319dc93368"},
      {2 | kHardened, "04466b9cc8e161e966409ca52986c584f07e9dc81f735db683c3ff6ec7b1503f", "cbce0d719ecf7431d88e6a89fa1483e02e35092af60c042b1df2ff59fa424dca"},
      {2, "cfb71883f01676f587d023cc53a35bc7f88f724b1f8c2892ac1275ac822a3edd", "0f479245fb19a38a1954c5c7c0ebab2f9bdfd96a17563ef28a6a4b1a2a764ef4"},
      {1000000000, "c783e67b921d2beb8f6b389cc646d7263b4145701dadd2161548a8b078e65e9e", "471b76e389e528d6de6d816857e012c5455051cad6660850e58372a6c3e6e7c8"},
  };
  ExtendedKey node = master_key(unhex("009e604a6e419cd6a010ed980eea3d8a"));
  // Checked before the chain, so that a wrong master key is told apart from a wrong child step.
  EXPECT_EQ(to_hex(node.key), "e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35");
  for (const auto& c : chain) {
    // Each step starts from the node before it, so one wrong step spoils all later rows: the first
    // failing row is the one to look at.
    node = child_standard(node, c.step);
    EXPECT_EQ(to_hex(node.chain_code), c.chain_code) << c.step;
    EXPECT_EQ(to_hex(node.key), c.key) << c.step;
  }
}

TEST(LegacyStep, AgreesWithBip32OnHardenedStepsOnly) {
  ExtendedKey m = master_key(phrase_seed("abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about"));
  ExtendedKey hardened = child_legacy(m, 44 | kHardened);
  EXPECT_EQ(hardened.key, child_standard(m, 44 | kHardened).key);
  EXPECT_EQ(hardened.chain_code, child_standard(m, 44 | kHardened).chain_code);
  // 972 carries no kHardened flag, and here the two derivations must part. Replacing the legacy
  // step with the standard one would fail this line and change the addresses found for legacy
  // wallets.
  EXPECT_NE(child_legacy(hardened, 972).key, child_standard(hardened, 972).key);
}

TEST(SignatureHash, MatchesIndependentComputation) {
  // Expected values computed with CPython's hashlib.blake2b(digest_size=32, key=b"TransactionSigningHash").
  EXPECT_EQ(to_hex(blake2b_keyed("TransactionSigningHash", {})),
            "34c75037ad62740d4b3228f88f844f7901c07bfacd55a045be518eabc15e52ce");
  auto p2pk_of = [](std::uint8_t fill) { return p2pk_script(Bytes(32, fill)); };
  Transaction tx;
  // Rising bytes make a reversed transaction id show up in the hash, which a uniform fill such as
  // the second one would hide.
  Key32 first{};
  for (int i = 0; i < 32; ++i) first[i] = static_cast<std::uint8_t>(i);
  Key32 second;
  second.fill(0xff);
  tx.inputs = {{{first, 1}, {}, 0, 1}, {{second, 7}, {}, 0, 1}};
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so an amount that
  // passed through floating point would change the hash.
  tx.outputs = {{123456789, 0, p2pk_of(0x33)}, {9007199254740993ULL, 0, p2pk_of(0x44)}};
  SigHasher sighash(tx);
  EXPECT_EQ(to_hex(sighash(0, {5000000007ULL, 0, p2pk_of(0x11)})),
            "588d130f39570bfdaddcd901eacaf121d0c51df54f5119340320aa7b809191b6");
  // The same hasher serves the second input, so nothing specific to input 0 may linger in it. The
  // amount and script belong to the coin being spent and are not part of the transaction, so the
  // caller supplies them.
  EXPECT_EQ(to_hex(sighash(1, {(1ULL << 60) + 3, 0, p2pk_of(0x22)})),
            "20dbbac5bf59a47230dd04ee2c49b79c1173d657ef885cf46f29804edd05c454");
}
