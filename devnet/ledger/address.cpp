/*
 * Turns a version byte and payload into checksummed address text and back. Encoding regroups the
 * bytes into 5-bit symbols, computes the checksum over prefix and symbols, and maps the result
 * through the alphabet; decoding runs the same steps backwards and throws at the first one that
 * fails. standard_address_key wraps the decoder for callers that want a plain yes or no with the
 * key. The functions share no mutable state.
 */
#include "address.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace talvo::devnet {
namespace {

constexpr std::string_view kAlphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::array<std::uint64_t, 5> kGenerators = {0x98f2bc8e61, 0x79b76d99e2, 0xf33e5fb3c4,
                                                      0xae2eabe2a8, 0x1e4f43e470};

// Feeds 5-bit values through a 40-bit checksum register. Appending the right eight symbols makes
// the result 0, which is what decoding tests for.
std::uint64_t poly_mod(const std::vector<std::uint8_t>& values) {
  std::uint64_t c = 1;
  for (auto x : values) {
    // The five bits about to leave the register choose which generators are mixed back in.
    std::uint64_t top = c >> 35;
    c = ((c & 0x07ffffffffULL) << 5) ^ x;
    for (int i = 0; i < 5; ++i)
      if (top >> i & 1) c ^= kGenerators[i];
  }
  return c ^ 1;
}

std::vector<std::uint8_t> expand_prefix(std::string_view prefix) {
  std::vector<std::uint8_t> out;
  // Only the low five bits of a prefix character count: 't' (0x74) becomes 20. The 0 added after
  // the loop separates prefix from data.
  for (char ch : prefix) out.push_back(static_cast<std::uint8_t>(ch) & 31);
  out.push_back(0);
  return out;
}

// Regroups bit groups most significant bit first; leftover bits are zero-padded or dropped.
std::vector<std::uint8_t> regroup(std::span<const std::uint8_t> in, int from, int to, bool pad) {
  std::vector<std::uint8_t> out;
  std::uint32_t acc = 0;
  int bits = 0;
  const std::uint32_t mask = (1u << to) - 1;
  for (auto v : in) {
    // Old bits may run off the top of acc; only the lowest `bits` of them are still to be output.
    acc = (acc << from) | v;
    bits += from;
    while (bits >= to) {
      bits -= to;
      out.push_back(static_cast<std::uint8_t>(acc >> bits & mask));
    }
  }
  // 33 bytes are 264 bits: 52 full groups and 4 bits over, which one zero bit fills up to a 53rd
  // symbol.
  if (pad && bits > 0) out.push_back(static_cast<std::uint8_t>(acc << (to - bits) & mask));
  return out;
}

}  // namespace

std::string encode_address(std::string_view prefix, std::span<const std::uint8_t> payload,
                           std::uint8_t version) {
  Bytes raw{version};
  raw.insert(raw.end(), payload.begin(), payload.end());
  auto data = regroup(raw, 8, 5, true);

  auto values = expand_prefix(prefix);
  values.insert(values.end(), data.begin(), data.end());
  // Eight zeros hold the place of the checksum, so encoder and decoder run over the same length.
  values.insert(values.end(), 8, 0);
  std::uint64_t sum = poly_mod(values);
  for (int k = 0; k < 8; ++k) data.push_back(static_cast<std::uint8_t>(sum >> (5 * (7 - k)) & 31));

  std::string out(prefix);
  out.push_back(':');
  for (auto v : data) out.push_back(kAlphabet[v]);
  return out;
}

DecodedAddress decode_address(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The last colon splits the text, so a prefix may itself contain colons.
  auto colon = lower.rfind(':');
  if (colon == std::string::npos || colon == 0) throw AddressError("no prefix");

  std::string prefix = lower.substr(0, colon);
  std::vector<std::uint8_t> data;
  for (char ch : std::string_view(lower).substr(colon + 1)) {
    auto pos = kAlphabet.find(ch);
    if (pos == std::string_view::npos) throw AddressError("bad char");
    data.push_back(static_cast<std::uint8_t>(pos));
  }
  auto values = expand_prefix(prefix);
  values.insert(values.end(), data.begin(), data.end());
  // The size test also keeps the subtraction below from wrapping on short data.
  if (data.size() < 8 || poly_mod(values) != 0) throw AddressError("checksum failed");

  data.resize(data.size() - 8);
  // 53 symbols are 265 bits, which give back 33 bytes; the odd bit is dropped.
  auto raw = regroup(data, 5, 8, false);
  DecodedAddress out{prefix, 0, {}};
  // Data that holds nothing but a checksum decodes to version 0 with an empty payload.
  if (!raw.empty()) {
    out.version = raw[0];
    out.payload.assign(raw.begin() + 1, raw.end());
  }
  return out;
}

std::optional<Bytes> standard_address_key(std::string_view text) {
  try {
    auto d = decode_address(text);
    if (d.prefix != kAddressPrefix || d.version != 0 || d.payload.size() != 32) return std::nullopt;
    return d.payload;
  } catch (const AddressError&) {
    return std::nullopt;
  }
}

}  // namespace talvo::devnet
