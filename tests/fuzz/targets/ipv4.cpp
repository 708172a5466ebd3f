// The dotted IPv4 test applied to the public address service's answer.
#include <arpa/inet.h>

#include <string>

#include "fuzz_target.h"
#include "ipv4.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(talvo::fuzz::text_of(data, size));
  if (!talvo::is_dotted_ipv4(text)) return 0;
  // What passes goes onto the node's command line as its external address: it must be one.
  in_addr address{};
  talvo::fuzz::require(inet_pton(AF_INET, text.c_str(), &address) == 1, "only an IPv4 address passes");
  return 0;
}
