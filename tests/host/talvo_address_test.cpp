// The host's own check of the addresses the app pays to, on the vectors the page's tests read too.
#include "talvo_address.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace talvo {
namespace {

TEST(TalvoAddress, TheSharedVectorsReadAsOnThePage) {
  std::ifstream file(TALVO_ADDRESS_VECTORS);
  ASSERT_TRUE(file) << TALVO_ADDRESS_VECTORS;
  const auto vectors = nlohmann::json::parse(file);
  ASSERT_FALSE(vectors.empty());
  for (const auto& v : vectors)
    EXPECT_EQ(is_talvo_address(v.at("text").get<std::string>()), v.at("valid").get<bool>()) << v.at("what");
  // The page sends the small-letter form it read; nothing else is taken.
  const std::string valid = vectors.front().at("text");
  std::string upper = valid;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(is_talvo_address(upper));
  EXPECT_FALSE(is_talvo_address(" " + valid));
}

}  // namespace
}  // namespace talvo
