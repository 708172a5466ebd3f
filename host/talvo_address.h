#pragma once
// The exact form of an address the app pays to, checked again on the host's side of the bridge: a typo in a
// miner's payout address would pay every block to an address nobody holds.
#include <string_view>

namespace talvo {

// "talvo:" and 61 base-32 characters, small letters only, that carry version 0 and a 32-byte key and
// end in a matching 40-bit checksum; nothing before or after.
bool is_talvo_address(std::string_view text);

}  // namespace talvo
