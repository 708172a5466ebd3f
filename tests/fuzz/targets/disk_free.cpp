// The disk tool's output reader: the free bytes line in decimal gigabytes.
#include <cmath>

#include "fuzz_target.h"
#include "probes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto gigabytes = talvo::fsutil_free_gb(talvo::fuzz::text_of(data, size));
  if (gigabytes) talvo::fuzz::require(*gigabytes >= 0 && !std::isnan(*gigabytes), "a free size is a size");
  return 0;
}
