#include "log_tail.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace talvo {
namespace {

using test::TempDir;

TEST(LogTail, ReadsTheLastBudgetBytesOrTheWholeShorterFile) {
  TempDir dir;
  auto file = dir.path / "x.log";
  test::write_file(file, "0123456789");
  EXPECT_EQ(read_tail(file, 4), "6789");
  EXPECT_EQ(read_tail(file, 10), "0123456789");
  EXPECT_EQ(read_tail(file, 9000), "0123456789");
  EXPECT_EQ(read_tail(dir.path / "missing.log", 10), "");
}

TEST(LogTail, ATailThatIsNotValidUtf8ReadsAsEmpty) {
  TempDir dir;
  auto file = dir.path / "x.log";
  test::write_file(file, "ab\xC3\xA9z");  // "abéz"
  EXPECT_EQ(read_tail(file, 3), "\xC3\xA9z");
  EXPECT_EQ(read_tail(file, 2), "");  // starts on the second byte of é
}

TEST(LogTail, ReadsARolesLogUnderTheDataDirectory) {
  TempDir dir;
  auto app = test::app_in(dir.path);
  EXPECT_EQ(read_log_tail(app, "node", 100), "");
  std::filesystem::create_directories(dir.path / "data" / "logs");
  test::write_file(dir.path / "data" / "logs" / "node.log", "line\n");
  EXPECT_EQ(read_log_tail(app, "node", 100), "line\n");
  app.data_dir.reset();
  EXPECT_EQ(read_log_tail(app, "node", 100), "");
}

}  // namespace
}  // namespace talvo
