// Lower-case hex text and byte strings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace talvo::devnet {

using Bytes = std::vector<std::uint8_t>;

std::string to_hex(std::span<const std::uint8_t> bytes);

// Pairs of hex digits, either case; nothing on an odd length or a non-hex character.
std::optional<Bytes> from_hex(std::string_view text);

}  // namespace talvo::devnet
