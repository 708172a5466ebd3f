// The one transaction kind of the network, its signature hash, its id and BIP340 signatures.
#pragma once

#include "keys.h"

namespace talvo::devnet {

struct Outpoint {
  Key32 transaction_id{};
  std::uint32_t index = 0;
  auto operator<=>(const Outpoint&) const = default;
};

struct TxInput {
  Outpoint previous;
  Bytes signature_script;
  std::uint64_t sequence = 0;
  std::uint8_t sig_op_count = 1;
};

struct TxOutput {
  std::uint64_t value = 0;
  std::uint16_t script_version = 0;
  Bytes script;
};

struct Transaction {
  std::uint16_t version = 0;
  std::vector<TxInput> inputs;
  std::vector<TxOutput> outputs;
  std::uint64_t lock_time = 0;
  std::array<std::uint8_t, 20> subnetwork_id{};
  std::uint64_t gas = 0;  // no payload: the native subnetwork carries none
};

// What a signature commits to about the coin an input spends.
struct SpentCoin {
  std::uint64_t amount = 0;
  std::uint16_t script_version = 0;
  Bytes script;
};

inline constexpr std::uint8_t kSigHashAll = 1;

// Pay-to-public-key script: push 32, x-only key, OP_CHECKSIG.
Bytes p2pk_script(std::span<const std::uint8_t> xonly_key);
// The key of a 34-byte pay-to-public-key script, or nothing for any other script.
std::optional<Key32> p2pk_key(std::span<const std::uint8_t> script);

// BLAKE2b-256 keyed with `key` (RFC 7693 keyed mode).
Key32 blake2b_keyed(std::string_view key, std::span<const std::uint8_t> data);

// Signature hashes of one transaction; the parts shared by every input are hashed once.
class SigHasher {
 public:
  explicit SigHasher(const Transaction& tx);
  Key32 operator()(std::size_t input, const SpentCoin& coin) const;

 private:
  const Transaction& tx_;
  Key32 outpoints_hash_, sequences_hash_, sig_op_counts_hash_, outputs_hash_;
};

// Devnet transaction id: BLAKE2b-256 keyed with "TransactionID" over version, input count, each
// input (outpoint, length-prefixed signature script, sequence, sig-op count), output count, each
// output (value, script version, length-prefixed script), lock time, subnetwork id and gas, all
// integers little-endian. Signature scripts are included, so re-signing gives a new id.
Key32 transaction_id(const Transaction& tx);

bool verify_schnorr(std::span<const std::uint8_t> signature64, const Key32& message,
                    std::span<const std::uint8_t> xonly_key);
std::array<std::uint8_t, 64> sign_schnorr(const Key32& priv, const Key32& message, const Key32& aux);

// 0x41, the 64-byte signature, the hash type.
Bytes signature_script(std::span<const std::uint8_t> signature64);

}  // namespace talvo::devnet
