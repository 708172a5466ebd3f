#pragma once
// What the Windows window decides without the web view: its size limits, the answers of the app's origin,
// and which new-window links go to the system. Free of WebView2 calls, so the tests run them under Wine.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window_frame.h"

namespace talvo::shell::windows {

struct Size {
  int width;
  int height;
};

// `logical` (at 96 dots per inch) in the pixels of a screen with `dpi` dots per inch, as Win32 takes
// window sizes; a `dpi` of 0 (unknown) counts as 96.
Size scaled(Size logical, unsigned dpi);

// What the web view gets for a request to `uri`: a page file of the app's origin with its content type,
// or 404; the content security policy goes with every answer.
struct AssetAnswer {
  int status;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};
AssetAnswer answer_asset_request(std::string_view uri);

// The headers as WebView2 takes them: "Name: value" lines joined by CR LF.
std::string header_lines(const AssetAnswer& answer);

// A new window the page asks for: the system opens an http, https, mailto or tel link; the web view
// opens nothing, whatever the link.
bool opens_in_system(std::string_view uri);

}  // namespace talvo::shell::windows
