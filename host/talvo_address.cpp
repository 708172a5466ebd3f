#include "talvo_address.h"

#include <array>
#include <cstdint>

namespace talvo {

namespace {

constexpr std::string_view kPrefix = "talvo";
constexpr std::string_view kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::size_t kDataChars = 61;  // version byte and 32-byte key in 53 characters, then 8 of checksum
constexpr std::array<std::uint64_t, 5> kGenerators = {0x98f2bc8e61, 0x79b76d99e2, 0xf33e5fb3c4, 0xae2eabe2a8, 0x1e4f43e470};

// The 40-bit polynomial checksum state after one more 5-bit value.
std::uint64_t step(std::uint64_t state, std::uint8_t value) {
  const std::uint64_t top = state >> 35;
  state = ((state & 0x07ffffffff) << 5) ^ value;
  for (std::size_t i = 0; i < kGenerators.size(); ++i)
    if ((top >> i) & 1) state ^= kGenerators[i];
  return state;
}

}  // namespace

bool is_talvo_address(std::string_view text) {
  if (text.size() != kPrefix.size() + 1 + kDataChars || !text.starts_with(kPrefix) || text[kPrefix.size()] != ':')
    return false;
  std::uint64_t state = 1;
  for (char c : kPrefix) state = step(state, static_cast<std::uint8_t>(c & 31));
  state = step(state, 0);
  std::array<std::uint8_t, kDataChars> data{};
  for (std::size_t i = 0; i < kDataChars; ++i) {
    const auto value = kCharset.find(text[kPrefix.size() + 1 + i]);
    if (value == std::string_view::npos) return false;
    data[i] = static_cast<std::uint8_t>(value);
    state = step(state, data[i]);
  }
  // The version byte is the first 5 bits and the top 3 of the next character.
  const unsigned version = (data[0] << 3) | (data[1] >> 2);
  return (state ^ 1) == 0 && version == 0;
}

}  // namespace talvo
