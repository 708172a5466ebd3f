// The node status reader over any log tail (read_tail hands on only valid UTF-8).
#include "fuzz_target.h"
#include "commands/node_status.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view tail = talvo::fuzz::text_of(data, size);
  if (!talvo::is_valid_utf8(tail)) return 0;
  const talvo::SyncState state = talvo::parse_node_tail(tail);
  talvo::fuzz::require(!state.synced || state.detail.empty(), "a synced node has no detail");
  talvo::fuzz::require(talvo::is_valid_utf8(state.detail), "the detail is UTF-8");
  return 0;
}
