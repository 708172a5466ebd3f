// The devnet ledger's address decoder: whatever decodes encodes back to the same text.
#include <algorithm>
#include <cctype>

#include "address.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvo::devnet;
  const std::string_view text = talvo::fuzz::text_of(data, size);
  try {
    const DecodedAddress decoded = decode_address(text);
    // The comparison runs on a lower-cased copy, so capitals that decode must encode back in lower
    // case. The lambda takes unsigned char because std::tolower is undefined for the negative
    // values raw bytes can have.
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    talvo::fuzz::require(encode_address(decoded.prefix, decoded.payload, decoded.version) == lower,
                         "a decoded address encodes back to its text");
  } catch (const AddressError&) {
    // refused
  }
  // Reached after a refusal too; text without a key passes.
  if (auto key = standard_address_key(text)) talvo::fuzz::require(key->size() == 32, "a key has 32 bytes");
  return 0;
}
