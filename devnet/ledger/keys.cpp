/*
 * Derives signing keys and addresses from a recovery phrase. phrase_seed stretches the phrase into
 * a 64-byte seed, master_key turns that into the root node, and derive_key walks five child steps
 * down to a private key. The two schemes share one step function and differ in their paths and in
 * what a non-hardened step hashes. address_from_priv ends the chain by encoding the x-only public
 * key. Invalid keys and phrases surface as KeyError.
 */
#include "keys.h"

#include "address.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <secp256k1.h>
#include <secp256k1_extrakeys.h>

#include <algorithm>
#include <cctype>

namespace talvo::devnet {

const secp256k1_context* secp() {
  // Initialising a local static is thread-safe in C++, so the first calls may come from several
  // threads. The context lives until the process ends.
  static const secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return ctx;
}

Key32 xonly_public_key(const Key32& priv) {
  secp256k1_keypair pair;
  secp256k1_xonly_pubkey pub;
  Key32 out;
  // Each call needs the output of the one before, so the chain stops at the first failure.
  if (!secp256k1_keypair_create(secp(), &pair, priv.data()) ||
      !secp256k1_keypair_xonly_pub(secp(), &pub, nullptr, &pair) ||
      !secp256k1_xonly_pubkey_serialize(secp(), out.data(), &pub))
    throw KeyError("invalid private key");
  return out;
}

std::string address_from_priv(const Key32& priv) {
  return encode_address(kAddressPrefix, xonly_public_key(priv), 0);
}

std::string normalise_phrase(std::string_view phrase) {
  std::string out;
  bool gap = false;
  for (unsigned char c : phrase) {
    if (std::isspace(c)) {
      // A gap is noted only once there is output and written only before the next character, which
      // drops leading and trailing space: "  Abandon  ABOUT " becomes "abandon about".
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(static_cast<char>(std::tolower(c)));
  }
  return out;
}

Seed phrase_seed(std::string_view phrase) {
  // Normalising text that is already normalised changes nothing, so callers may pass either form.
  std::string norm = normalise_phrase(phrase);
  // Words are separated by exactly one space here, so 11 spaces mean 12 words.
  auto words = std::count(norm.begin(), norm.end(), ' ') + (norm.empty() ? 0 : 1);
  if (words < 12 || words > 24 || words % 3) throw KeyError("Invalid mnemonic");
  // In BIP39 the passphrase follows this word in the salt; here it is empty.
  static constexpr std::string_view salt = "mnemonic";
  Seed seed;
  PKCS5_PBKDF2_HMAC(norm.data(), static_cast<int>(norm.size()),
                    reinterpret_cast<const unsigned char*>(salt.data()), static_cast<int>(salt.size()),
                    2048, EVP_sha512(), static_cast<int>(seed.size()), seed.data());
  return seed;
}

namespace {

// As in BIP32, the left half is the key or tweak and the right half the chain code.
ExtendedKey split(const std::array<std::uint8_t, 64>& i) {
  ExtendedKey out;
  std::copy_n(i.begin(), 32, out.key.begin());
  std::copy_n(i.begin() + 32, 32, out.chain_code.begin());
  return out;
}

std::array<std::uint8_t, 64> hmac_sha512(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 64> out;
  unsigned len = 0;
  HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(),
       &len);
  return out;
}

Bytes compressed_public_key(const Key32& priv) {
  secp256k1_pubkey pub;
  if (!secp256k1_ec_pubkey_create(secp(), &pub, priv.data())) throw KeyError("invalid private key");
  Bytes out(33);
  std::size_t len = out.size();
  secp256k1_ec_pubkey_serialize(secp(), out.data(), &len, &pub, SECP256K1_EC_COMPRESSED);
  return out;
}

// Both steps share everything but the non-hardened data; a tweak that fails (IL >= n or a zero
// child) moves on to the next index, as BIP32 prescribes.
ExtendedKey child_step(const ExtendedKey& parent, std::uint32_t index, bool legacy) {
  for (;; ++index) {
    Bytes data;
    // Hardened steps hash the private key behind a zero byte, 33 bytes as in the public case, and
    // ignore the legacy flag.
    if (index >= kHardened) {
      data.push_back(0);
      data.insert(data.end(), parent.key.begin(), parent.key.end());
    } else {
      data = compressed_public_key(parent.key);
      // Removes the leading parity byte, leaving the bare x coordinate.
      if (legacy) data.erase(data.begin());
    }
    // The index follows in big-endian: 972 is appended as 00 00 03 cc.
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<std::uint8_t>(index >> shift));

    ExtendedKey child = split(hmac_sha512(parent.chain_code, data));
    Key32 tweak = child.key;
    // The addition works in place, so the parent key is copied in afresh on each pass and a failed
    // attempt leaves nothing behind.
    child.key = parent.key;
    if (secp256k1_ec_seckey_tweak_add(secp(), child.key.data(), tweak.data())) return child;
  }
}

}  // namespace

ExtendedKey master_key(std::span<const std::uint8_t> seed) {
  // BIP32 fixes this text as the HMAC key; another label would give a different key tree.
  static constexpr std::string_view label = "Bitcoin seed";
  return split(hmac_sha512({reinterpret_cast<const std::uint8_t*>(label.data()), label.size()}, seed));
}

ExtendedKey child_standard(const ExtendedKey& parent, std::uint32_t index) {
  return child_step(parent, index, false);
}

ExtendedKey child_legacy(const ExtendedKey& parent, std::uint32_t index) {
  return child_step(parent, index, true);
}

Key32 derive_key(const Seed& seed, Scheme scheme, std::uint32_t chain, std::uint32_t index) {
  ExtendedKey node = master_key(seed);
  if (scheme == Scheme::standard) {
    // chain and index must be below kHardened here, or these two steps would become hardened.
    for (std::uint32_t step : {44 | kHardened, 111111 | kHardened, 0 | kHardened, chain, index})
      node = child_standard(node, step);
  } else {
    // 972 is the only non-hardened level on this path, so it is the only place where the legacy
    // hashing makes a difference.
    for (std::uint32_t step : {44 | kHardened, 972u, 0 | kHardened, chain | kHardened, index | kHardened})
      node = child_legacy(node, step);
  }
  return node.key;
}

std::optional<Scheme> scheme_from_name(std::string_view name) {
  if (name == "standard") return Scheme::standard;
  if (name == "legacy") return Scheme::legacy;
  return std::nullopt;
}

}  // namespace talvo::devnet
