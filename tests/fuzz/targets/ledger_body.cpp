// The devnet ledger's reader of a submitted transaction body.
#include "devnet_tool.h"
#include "fuzz_target.h"
#include "submit_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const nlohmann::json body = ::devnet::parse_json(talvo::fuzz::text_of(data, size));
  if (body.is_discarded()) return 0;
  try {
    const talvo::devnet::Transaction tx = talvo::devnet::parse_submit_body(body);
    for (const auto& input : tx.inputs) talvo::fuzz::require(input.signature_script.size() == 66, "signature size");
    for (const auto& output : tx.outputs) talvo::fuzz::require(output.script.size() == 34, "script size");
  } catch (const talvo::devnet::Rejected&) {
    // refused with a text naming the field
  }
  return 0;
}
