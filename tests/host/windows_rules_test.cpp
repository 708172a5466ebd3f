// The Windows back end's rules that are plain text, checked on every system.
#include <gtest/gtest.h>

#include "platform/windows/windows_rules.h"

namespace talvo {
namespace {

TEST(WindowsRules, BatchFilesAreKnownByExtensionInAnyCaseWithTrailingDotsAndSpacesDropped) {
  struct Case {
    const char* path;
    bool batch;
  } cases[] = {
      {"C:\\m\\run.bat", true},      {"C:\\m\\run.CMD", true},       {"C:\\m\\run.Bat", true},
      {"C:\\m\\run.bat.", true},     {"C:\\m\\run.cmd . .", true},   {".bat", true},
      {"C:\\m\\miner.exe", false},   {"C:\\m\\run.bat.exe", false},  {"C:\\m\\run.batx", false},
      {"C:\\m\\runbat", false},      {"C:\\m.bat\\miner.exe", false}, {"bat", false},
      {"", false},                   {". .", false},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::is_batch_file(c.path), c.batch) << "[" << c.path << "]";
}

}  // namespace
}  // namespace talvo
