/*
 * Computes the hashes that identify and sign a transaction, and makes and checks the scripts and
 * Schnorr signatures built on them. Signing runs from SigHasher through sign_schnorr to
 * signature_script; checking takes the key out of the coin's script with p2pk_key and passes the
 * same hash to verify_schnorr. Field order and integer widths are part of the format, so a change
 * to either gives different ids and makes existing signatures fail.
 */
#include "transaction.h"

#include <secp256k1_extrakeys.h>
#include <secp256k1_schnorrsig.h>
#include <sodium.h>

#include <algorithm>

namespace talvo::devnet {
namespace {

// Separate keys keep the two uses apart: the same bytes hashed as an id and as a signing message
// give unrelated results.
constexpr std::string_view kSigningKey = "TransactionSigningHash";
constexpr std::string_view kIdKey = "TransactionID";

// Incremental keyed BLAKE2b-256 with little-endian integer writers.
class Hasher {
 public:
  explicit Hasher(std::string_view key) {
    // A function-local static runs sodium_init once, even when several threads build their first
    // Hasher together.
    [[maybe_unused]] static const int sodium_ready = sodium_init();
    crypto_generichash_init(&state_, reinterpret_cast<const unsigned char*>(key.data()), key.size(), 32);
  }
  // Writes no length, so it suits fields of fixed size; data of varying length goes through
  // var_bytes.
  Hasher& bytes(std::span<const std::uint8_t> b) {
    crypto_generichash_update(&state_, b.data(), b.size());
    return *this;
  }
  // The width comes from T, so a field's declared type decides the bytes: a 32-bit index of 1 is
  // written as 01 00 00 00. Widening a member would change the hashes.
  template <typename T>
  Hasher& le(T value) {
    std::uint8_t buf[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) buf[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return bytes(buf);
  }
  // The 8-byte length in front keeps neighbouring fields from running together, so moving a byte
  // from one to the next changes the hash.
  Hasher& var_bytes(std::span<const std::uint8_t> b) { return le<std::uint64_t>(b.size()).bytes(b); }
  // Ends the hash; the object must not be used again afterwards.
  Key32 finish() {
    Key32 out;
    crypto_generichash_final(&state_, out.data(), out.size());
    return out;
  }

 private:
  crypto_generichash_state state_;
};

}  // namespace

// The first byte pushes 32 bytes and the last is the signature check opcode. The key's length
// isn't checked, so the caller must pass 32 bytes.
Bytes p2pk_script(std::span<const std::uint8_t> xonly_key) {
  Bytes out{0x20};
  out.insert(out.end(), xonly_key.begin(), xonly_key.end());
  out.push_back(0xac);
  return out;
}

std::optional<Key32> p2pk_key(std::span<const std::uint8_t> script) {
  // The size is tested first, which makes the two index reads valid. Whether the 32 bytes are a
  // real curve point is left to verify_schnorr.
  if (script.size() != 34 || script[0] != 0x20 || script[33] != 0xac) return std::nullopt;
  Key32 key;
  std::copy_n(script.begin() + 1, 32, key.begin());
  return key;
}

Key32 blake2b_keyed(std::string_view key, std::span<const std::uint8_t> data) {
  return Hasher(key).bytes(data).finish();
}

// Hashes the parts common to all inputs once, so signing 800 inputs doesn't walk the whole list
// 800 times. Later changes to the transaction don't reach these stored hashes.
SigHasher::SigHasher(const Transaction& tx) : tx_(tx) {
  Hasher outpoints(kSigningKey), sequences(kSigningKey), sig_ops(kSigningKey), outputs(kSigningKey);
  for (const auto& in : tx.inputs) {
    outpoints.bytes(in.previous.transaction_id).le(in.previous.index);
    sequences.le(in.sequence);
    sig_ops.le(in.sig_op_count);
  }
  for (const auto& out : tx.outputs) outputs.le(out.value).le(out.script_version).var_bytes(out.script);
  outpoints_hash_ = outpoints.finish();
  sequences_hash_ = sequences.finish();
  sig_op_counts_hash_ = sig_ops.finish();
  outputs_hash_ = outputs.finish();
}

// The coin's script and amount are not in the transaction itself, so the caller must supply them,
// and a wrong amount makes the signature fail. Signature scripts are left out, as a signature
// can't cover itself. An input index out of range throws.
Key32 SigHasher::operator()(std::size_t input, const SpentCoin& coin) const {
  const TxInput& in = tx_.inputs.at(input);
  return Hasher(kSigningKey)
      .le(tx_.version)
      .bytes(outpoints_hash_)
      .bytes(sequences_hash_)
      .bytes(sig_op_counts_hash_)
      .bytes(in.previous.transaction_id)
      .le(in.previous.index)
      .le(coin.script_version)
      .var_bytes(coin.script)
      .le(coin.amount)
      .le(in.sequence)
      .le(in.sig_op_count)
      .bytes(outputs_hash_)
      .le(tx_.lock_time)
      .bytes(tx_.subnetwork_id)
      .le(tx_.gas)
      .bytes(Key32{})  // hash of the empty payload
      .le(kSigHashAll)
      .finish();
}

// Unlike the signing hash, this covers the signature scripts, so the id is final only once every
// input is signed, and signing again can change it.
Key32 transaction_id(const Transaction& tx) {
  Hasher h(kIdKey);
  h.le(tx.version).le<std::uint64_t>(tx.inputs.size());
  for (const auto& in : tx.inputs)
    h.bytes(in.previous.transaction_id).le(in.previous.index).var_bytes(in.signature_script)
        .le(in.sequence).le(in.sig_op_count);
  h.le<std::uint64_t>(tx.outputs.size());
  for (const auto& out : tx.outputs) h.le(out.value).le(out.script_version).var_bytes(out.script);
  return h.le(tx.lock_time).bytes(tx.subnetwork_id).le(tx.gas).finish();
}

bool verify_schnorr(std::span<const std::uint8_t> signature64, const Key32& message,
                    std::span<const std::uint8_t> xonly_key) {
  secp256k1_xonly_pubkey pub;
  // The order matters: sizes are checked before the library reads the raw pointers, and `pub` is
  // filled before it is used. A malformed key gives false, not an exception.
  return signature64.size() == 64 && xonly_key.size() == 32 &&
         secp256k1_xonly_pubkey_parse(secp(), &pub, xonly_key.data()) &&
         secp256k1_schnorrsig_verify(secp(), signature64.data(), message.data(), message.size(), &pub);
}

std::array<std::uint8_t, 64> sign_schnorr(const Key32& priv, const Key32& message, const Key32& aux) {
  secp256k1_keypair pair;
  std::array<std::uint8_t, 64> sig;
  // Creating the pair fails for a key that is zero or not below the curve order. The signature
  // leaves this function only if both calls succeed.
  if (!secp256k1_keypair_create(secp(), &pair, priv.data()) ||
      !secp256k1_schnorrsig_sign32(secp(), sig.data(), message.data(), &pair, aux.data()))
    throw KeyError("invalid private key");
  return sig;
}

Bytes signature_script(std::span<const std::uint8_t> signature64) {
  // 0x41 pushes 65 bytes: the 64 of the signature plus the hash type added at the end.
  Bytes out{0x41};
  out.insert(out.end(), signature64.begin(), signature64.end());
  out.push_back(kSigHashAll);
  return out;
}

}  // namespace talvo::devnet
