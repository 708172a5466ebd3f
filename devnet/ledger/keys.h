// Keys on secp256k1: x-only public keys, BIP39 seeds and the two HD derivation schemes.
#pragma once

#include "hex.h"

#include <array>
#include <stdexcept>

struct secp256k1_context_struct;

namespace talvo::devnet {

using Key32 = std::array<std::uint8_t, 32>;
using Seed = std::array<std::uint8_t, 64>;

// One process-wide context; libsecp256k1 contexts are safe for concurrent read-only use.
const secp256k1_context_struct* secp();

struct KeyError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// BIP340 public key of a private key; throws KeyError for 0 or a value not below the group order.
Key32 xonly_public_key(const Key32& priv);
std::string address_from_priv(const Key32& priv);

// Trim, lower-case (ASCII: the English word list needs no more) and single spaces between words.
std::string normalise_phrase(std::string_view phrase);

// PBKDF2-HMAC-SHA512, 2048 rounds, salt "mnemonic"; throws KeyError("Invalid mnemonic") unless the
// phrase has 12, 15, 18, 21 or 24 words.
Seed phrase_seed(std::string_view phrase);

struct ExtendedKey {
  Key32 key;
  Key32 chain_code;
};

inline constexpr std::uint32_t kHardened = 0x80000000u;

ExtendedKey master_key(std::span<const std::uint8_t> seed);

// BIP32 private child step (non-hardened data: 33-byte compressed public key + index).
ExtendedKey child_standard(const ExtendedKey& parent, std::uint32_t index);

// The older wallets' step: non-hardened data is the 32-byte x coordinate + index (36 bytes).
ExtendedKey child_legacy(const ExtendedKey& parent, std::uint32_t index);

enum class Scheme { standard, legacy };

// standard: m/44'/111111'/0'/chain/index; legacy: m/44'/972/0'/chain'/index' with the legacy step.
Key32 derive_key(const Seed& seed, Scheme scheme, std::uint32_t chain, std::uint32_t index);

// Parses "standard" or "legacy".
std::optional<Scheme> scheme_from_name(std::string_view name);

}  // namespace talvo::devnet
