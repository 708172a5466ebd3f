/*
 * Exercises reading the end of a role's log at three levels: a byte tail of a given file, the tail
 * of a role's log under the app's data directory, and the text for viewing, which begins at a line
 * and is valid UTF-8. Each test plants its files in a temporary directory of its own, so no state
 * passes between tests. The two tail readers answer with empty text when there is nothing they can
 * read, while the viewing call fails for a role name it does not know.
 */
#include "commands/log_tail.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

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
  // The file holds five bytes: a, b, C3, A9, z. A budget of 3 starts exactly on the first byte of
  // é, so the tail is valid; one byte less splits the character.
  EXPECT_EQ(read_tail(file, 3), "\xC3\xA9z");
  EXPECT_EQ(read_tail(file, 2), "");  // starts on the second byte of é
}

TEST(LogTail, ReadsARolesLogUnderTheDataDirectory) {
  TempDir dir;
  auto app = test::app_in(dir.path);
  // The logs directory does not exist yet, and that reads as empty just as a missing file does.
  EXPECT_EQ(read_log_tail(app, "node", 100), "");
  std::filesystem::create_directories(dir.path / "data" / "logs");
  test::write_file(dir.path / "data" / "logs" / "node.log", "line\n");
  EXPECT_EQ(read_log_tail(app, "node", 100), "line\n");
  // The log is still on disk, but without a data directory no path leads to it.
  app.data_dir.reset();
  EXPECT_EQ(read_log_tail(app, "node", 100), "");
}

TEST(LogTail, NewestLinesOldestFirstWithoutBlanksEachCut) {
  using Lines = std::vector<std::string>;
  // Neither the empty line nor the one of spaces counts towards the three, so a and b are what
  // falls off.
  EXPECT_EQ(newest_lines("a\nb\n\n  \nc\nd\ne\n", 3), (Lines{"c", "d", "e"}));
  EXPECT_EQ(newest_lines("only\n", 4), (Lines{"only"}));
  EXPECT_EQ(newest_lines("", 4), Lines{});
  EXPECT_EQ(newest_lines(std::string(300, 'x'), 1), Lines{std::string(200, 'x')});
}

TEST(LogTail, LogForViewingReadsOnlyTheFourRoleLogs) {
  TempDir dir;
  auto app = test::app_in(dir.path);
  for (std::string role : {"node", "miner", "stratum", "pool"}) {
    auto text = log_for_viewing(app, role);
    ASSERT_TRUE(text) << role;
    EXPECT_EQ(*text, "") << "a log not written yet reads as empty";
  }
  test::write_file(dir.path / "secret.log", "secret\n");
  for (std::string role : {"", "Node", "node ", "../secret", "logs/node", "/etc/passwd", "earn"}) {
    auto text = log_for_viewing(app, role);
    ASSERT_FALSE(text) << role;
    EXPECT_EQ(text.error(), "no log named \"" + role + "\" (node, miner, stratum or pool)");
  }
}

TEST(LogTail, LogForViewingStartsAtALineAndRepairsBrokenText) {
  TempDir dir;
  auto app = test::app_in(dir.path);
  auto log = dir.path / "data" / "logs" / "miner.log";
  std::filesystem::create_directories(log.parent_path());

  // Shorter than the budget: whole, broken bytes replaced rather than refused.
  test::write_file(log, "first\nbad \xFF byte\r\nlast");
  // The byte FF can't occur in UTF-8 and becomes U+FFFD, three bytes long. The carriage return and
  // the unfinished last line stay as written.
  EXPECT_EQ(*log_for_viewing(app, "miner"), "first\nbad \xEF\xBF\xBD byte\r\nlast");

  // Longer: the budget's first byte is the second byte of the "é" of a long line; that line is
  // dropped and what follows is whole.
  std::string partial = "older\n" + std::string(100, 'b') + "\xC3\xA9" + std::string(50, 'c') + "\n";
  // The text after the n's is 11 bytes, so this part is 52 short of the budget. Those 52 bytes
  // reach back over a newline, the 50 c's and A9, the second byte of é.
  std::string newer = std::string(kLogViewBudget - 63, 'n') + "\nlast line\n";
  ASSERT_EQ(newer.size(), kLogViewBudget - 52);
  test::write_file(log, partial + newer);
  EXPECT_EQ(*log_for_viewing(app, "miner"), newer);

  // One line longer than the budget: nothing to cut at, so its end is shown.
  test::write_file(log, std::string(kLogViewBudget + 10, 'z'));
  EXPECT_EQ(*log_for_viewing(app, "miner"), std::string(kLogViewBudget, 'z'));
}

// A log replaced by a link must not show another file (a key, a wallet) or read a device forever.
TEST(LogTail, LinksAndSpecialFilesReadAsEmpty) {
  TempDir dir;
  auto app = test::app_in(dir.path);
  auto logs = dir.path / "data" / "logs";
  std::filesystem::create_directories(logs);
  test::write_file(dir.path / "secret.txt", "secret\n");
  // With an error code the call does not throw, so a system that refuses links skips the test
  // instead of failing it.
  std::error_code linked;
  std::filesystem::create_symlink(dir.path / "secret.txt", logs / "node.log", linked);
  if (linked) GTEST_SKIP() << "no symbolic links here: " << linked.message();
  ASSERT_EQ(read_log_tail(app, "node", kNodeTailBudget), "");
  ASSERT_EQ(*log_for_viewing(app, "node"), "");
#ifndef _WIN32
  std::filesystem::create_symlink("/dev/zero", logs / "miner.log");
  EXPECT_EQ(*log_for_viewing(app, "miner"), "");
  // No writer ever opens this pipe, so an ordinary blocking open for reading would hang here.
  ASSERT_EQ(mkfifo((logs / "pool.log").c_str(), 0600), 0);
  EXPECT_EQ(read_log_tail(app, "pool", kPoolTailBudget), "") << "a named pipe is neither waited for nor read";
  EXPECT_EQ(*log_for_viewing(app, "pool"), "");
#endif
}

#ifndef _WIN32
TEST(LogTail, ALogThatOthersMayReadBecomesTheOwnersAlone) {
  TempDir dir;
  auto app = test::app_in(dir.path);
  auto log = dir.path / "data" / "logs" / "stratum.log";
  std::filesystem::create_directories(log.parent_path());
  test::write_file(log, "rows\n");
  ASSERT_EQ(chmod(log.c_str(), 0644), 0);
  // The read itself tightens the rights: nothing else touches the file between the chmod to 0644
  // and the stat that finds 0600.
  EXPECT_EQ(read_log_tail(app, "stratum", kStratumTailBudget), "rows\n");
  struct stat info {};
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}
#endif

}  // namespace
}  // namespace talvo
