// Address text: prefix, ":", base-32 data (version byte + payload) and a 40-bit polymod checksum.
#pragma once

#include "hex.h"

#include <stdexcept>

namespace talvo::devnet {

inline constexpr std::string_view kAddressPrefix = "talvo";

struct DecodedAddress {
  std::string prefix;
  std::uint8_t version = 0;
  Bytes payload;
};

// what() is one of "no prefix", "bad char", "checksum failed".
struct AddressError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string encode_address(std::string_view prefix, std::span<const std::uint8_t> payload,
                           std::uint8_t version);

// Accepts any case and any prefix whose checksum holds; throws AddressError.
DecodedAddress decode_address(std::string_view text);

// The 32-byte x-only key of a "talvo" version-0 address, or nothing for any other text.
std::optional<Bytes> standard_address_key(std::string_view text);

}  // namespace talvo::devnet
