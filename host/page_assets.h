#pragma once
// The page's files as the window serves them: looked up in the compressed asset table by path,
// decompressed, and given a content type that fits their extension.
#include <optional>
#include <string>
#include <string_view>

namespace talvo {

// The page file at `path` ("/index.html"), decompressed; none when the table has no such file.
std::optional<std::string> read_asset(std::string_view path);

// ".html" as HTML, ".js" and ".mjs" as script (so that module imports work), ".svg" as SVG image;
// anything else as plain bytes.
const char* content_type_for(std::string_view path);

}  // namespace talvo
