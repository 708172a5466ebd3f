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

// Both windows launch a link only by this rule; each refused case is one the system's opener would have
// taken as a file, a share, a command line or an attachment.
TEST(OpenableLinks, OnlyWellFormedLinksReachTheSystem) {
  const struct {
    const char* uri;
    bool opens;
  } cases[] = {
      {"https://explorer.example/tx/ab?x=1#f", true}, {"HTTP://user@host.example:8080/a%20b", true},
      {"mailto:help@talvo.example?subject=Hi&body=a%20b", true}, {"tel:+15550100", true}, {"mailto:", true},
      {"http:\\\\host\\share\\x.exe", false}, {"http:..\\..\\Windows\\System32\\calc.exe", false},
      {"http:calc.exe", false}, {"http:///etc/passwd", false}, {"https://:80/", false}, {"https://u@/x", false},
      {"mailto:a@b.example?attach=/etc/shadow", false}, {"mailto:a@b.example?Attachment=%2Fetc%2Fshadow", false},
      {"mailto:a@b.example?subject=x&%61ttach=/etc/shadow", false},
      {"https://x.example/\x01", false}, {"https://x.example/a\nb", false}, {"https://x.example/a b", false},
      {"https://x.example/\"-c", false}, {"https://x.example/%zz", false}, {"https://x.example/%4", false},
      {"https://x.example/\xc3\xa9", false}, {"file:///C:/Windows", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_link(c.uri), c.opens) << c.uri;
}

}  // namespace
}  // namespace talvo
