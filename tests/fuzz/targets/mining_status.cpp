// The three mining status readers over any log tail (read_tail hands on only valid UTF-8).
#include "fuzz_target.h"
#include "commands/mining_status.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view tail = talvo::fuzz::text_of(data, size);
  // Invalid input is skipped, so bad UTF-8 in a result below can only come from the reader, for
  // instance from cutting a character in half.
  if (!talvo::is_valid_utf8(tail)) return 0;
  for (const auto& figures : {talvo::parse_bridge_table(tail), talvo::parse_hash_rate_sentence(tail)}) {
    talvo::fuzz::require(talvo::is_valid_utf8(figures.hashrate), "the hash rate is UTF-8");
  }
  const std::string pool_rate = talvo::parse_pool_speed(tail);
  talvo::fuzz::require(pool_rate.empty() || pool_rate.ends_with("H/s"), "the pool rate is empty or ends in its unit");
  // A bare "H/s" would pass the check above; this one refuses a unit without a number.
  talvo::fuzz::require(pool_rate.empty() || (pool_rate[0] >= '0' && pool_rate[0] <= '9'), "the pool rate starts with its number");
  return 0;
}
