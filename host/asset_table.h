#pragma once
// The page's files, compiled into the executable Brotli-compressed (generated at build time).
#include <cstddef>
#include <span>
#include <string_view>

namespace talvo {

struct CompressedAsset {
  std::string_view path;  // "/index.html", ...
  const unsigned char* data;
  std::size_t size;
};

std::span<const CompressedAsset> compressed_assets();

}  // namespace talvo
