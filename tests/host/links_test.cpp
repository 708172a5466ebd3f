#include "links.h"

#include <gtest/gtest.h>

namespace talvo {
namespace {

TEST(OpenableLinks, OnlyWebMailAndPhoneSchemes) {
  for (auto good : {"https://explorer.example/tx/ab", "http://x", "HTTPS://X", "mailto:a@b.c", "tel:+4912", "Tel:1"})
    EXPECT_TRUE(has_openable_scheme(good)) << good;
  for (auto bad : {"file:///etc/passwd", "javascript:alert(1)", "talvo-app://app/", "ftp://x", "", ":http", "http",
                   " https://x", "ht tp://x", "1http://x", "https\n://x", "data:text/html,x", "smb://host/share"})
    EXPECT_FALSE(has_openable_scheme(bad)) << bad;
}

}  // namespace
}  // namespace talvo
