#include "page_assets.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(PageAssets, EveryPageFileDecompressesAndNothingElseIsServed) {
  for (auto path : {"/index.html", "/app.js", "/wallet.js", "/crypto-bundle.mjs", "/logo.svg", "/vantrel-logo.svg"}) {
    auto body = read_asset(path);
    ASSERT_TRUE(body) << path;
    EXPECT_FALSE(body->empty()) << path;
  }
  EXPECT_TRUE(read_asset("/index.html")->starts_with("<!"));
  for (auto path : {"/", "index.html", "/missing.js", "/../index.html", "/index.html?x", ""})
    EXPECT_FALSE(read_asset(path)) << path;
}

TEST(PageAssets, ContentTypeByExtension) {
  struct Case {
    const char* path;
    std::string_view type;
  } cases[] = {{"/index.html", "text/html; charset=utf-8"},
               {"/app.js", "text/javascript; charset=utf-8"},
               {"/crypto-bundle.mjs", "text/javascript; charset=utf-8"},
               {"/logo.svg", "image/svg+xml"},
               {"/notes.txt", "application/octet-stream"},
               {"/html", "application/octet-stream"}};
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace talvo
