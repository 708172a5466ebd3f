/*
 * Checks how the page's files are served: looked up by exact path, given a content type by
 * extension, and sent under a policy that must match, character for character, the one written in
 * the index page.
 */
#include "page_assets.h"

#include <gtest/gtest.h>

#include "asset_table.h"

namespace talvo {
namespace {

TEST(PageAssets, EveryPageFileDecompressesAndNothingElseIsServed) {
  for (auto path : {"/index.html", "/style.css", "/app.js", "/wallet.js", "/crypto-bundle.mjs", "/logo.svg", "/vantrel-logo.svg"}) {
    auto body = read_asset(path);
    ASSERT_TRUE(body) << path;
    EXPECT_FALSE(body->empty()) << path;
  }
  // Readable markup at the start shows that the body is the decompressed text and not the stored
  // bytes.
  EXPECT_TRUE(read_asset("/index.html")->starts_with("<!"));
  // The path is matched as it stands: a bare slash gets no default page, dots are not resolved and
  // a query is not cut off.
  for (auto path : {"/", "index.html", "/missing.js", "/../index.html", "/index.html?x", ""})
    EXPECT_FALSE(read_asset(path)) << path;
}

// The header sent with every file and the page's meta tag are one policy.
TEST(PageAssets, TheHeaderPolicyIsTheMetaTagsPolicy) {
  const std::string policy(content_security_policy());
  EXPECT_TRUE(policy.starts_with("default-src 'self';")) << policy;
  EXPECT_NE(policy.find("worker-src 'self'"), std::string::npos) << policy;
  EXPECT_NE(policy.find("style-src 'self';"), std::string::npos) << "no inline style: " << policy;
  EXPECT_EQ(policy.find('%'), std::string::npos) << "placeholders filled: " << policy;
  EXPECT_NE(read_asset("/index.html")->find("<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\">"),
            std::string::npos);
}

TEST(PageAssets, ContentTypeByExtension) {
  struct Case {
    const char* path;
    std::string_view type;
  } cases[] = {{"/index.html", "text/html; charset=utf-8"},
               {"/app.js", "text/javascript; charset=utf-8"},
               {"/crypto-bundle.mjs", "text/javascript; charset=utf-8"},
               {"/style.css", "text/css; charset=utf-8"},
               {"/logo.svg", "image/svg+xml"},
               {"/notes.txt", "application/octet-stream"},
               {"/html", "application/octet-stream"}};
  // The last case has no dot, so its name alone does not make it HTML; it gets the same fallback
  // type as an unknown extension.
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace talvo
