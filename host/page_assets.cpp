#include "page_assets.h"

#ifndef _WIN32
#include <brotli/decode.h>
#endif

#include "asset_table.h"

namespace talvo {

namespace {
#ifdef _WIN32
// The Windows table holds the files as they are (page/CMakeLists.txt).
bool decompress(const CompressedAsset& asset, std::string& out) {
  out.assign(reinterpret_cast<const char*>(asset.data), asset.size);
  return true;
}
#else
bool decompress(const CompressedAsset& asset, std::string& out) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return false;
  const uint8_t* next_in = asset.data;
  size_t avail_in = asset.size;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t avail_out = 0;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, nullptr, nullptr);
    size_t size = 0;
    const uint8_t* chunk = BrotliDecoderTakeOutput(state, &size);
    out.append(reinterpret_cast<const char*>(chunk), size);
  }
  BrotliDecoderDestroyInstance(state);
  return result == BROTLI_DECODER_RESULT_SUCCESS;
}
#endif
}  // namespace

std::optional<std::string> read_asset(std::string_view path) {
  for (const CompressedAsset& asset : compressed_assets()) {
    std::string body;
    // The table comes from our own build: a file that does not decode counts as missing.
    if (asset.path == path) return decompress(asset, body) ? std::optional(std::move(body)) : std::nullopt;
  }
  return std::nullopt;
}

const char* content_type_for(std::string_view path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js") || path.ends_with(".mjs")) return "text/javascript; charset=utf-8";
  if (path.ends_with(".css")) return "text/css; charset=utf-8";
  if (path.ends_with(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace talvo
