#pragma once
// Serves the page's files to the web view from the compressed asset table.
#include <webkit2/webkit2.h>

namespace talvo::shell {

// Registers the app scheme on the context: the page's files answer with a content type that fits their
// extension, every other path answers 404. The scheme counts as secure (so WebCrypto works) and CORS-enabled
// (so module scripts load).
void register_asset_scheme(WebKitWebContext* context);

}  // namespace talvo::shell
