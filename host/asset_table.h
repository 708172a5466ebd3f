#pragma once
// The page's files, compiled into the executable Brotli-compressed (generated at build time; the
// Windows build holds them as they are).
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

// The content security policy of index.html's meta tag, taken from it at build time. Sent as a header
// with every file too: the meta tag covers only index.html itself, not the signing worker's script
// nor a page file opened as a document of its own.
std::string_view content_security_policy();

}  // namespace talvo
