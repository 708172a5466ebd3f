// Bounding a child's log while it runs: the cut keeps the newest whole lines, a child launched by
// the host keeps writing at the new end, the status readers find its newest lines, and a fast writer
// stays within two of the keeper's rounds' writing of the limit.
#include "log_bound.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

#include "commands/log_tail.h"
#include "commands/mining_status.h"
#include "test_support.h"

namespace talvo {
namespace {

using test::TempDir;

std::string numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i < to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

TEST(LogBound, CutsOnlyPastTheLimitAndKeepsTheNewestWholeLines) {
  const std::string long_log = numbered_lines(0, 20);  // "line 0\n" … "line 19\n": 150 bytes
  struct Case {
    const char* name;
    std::uintmax_t keep;
    std::string text;
    bool cut;
    std::string after;
  };
  const Case cases[] = {
      {"under the limit", 44, numbered_lines(0, 5), false, numbered_lines(0, 5)},
      {"past the limit, cut inside a line", 44, long_log, true, numbered_lines(15, 20)},  // the last 44 bytes start in "line 14"
      {"past the limit, cut at a line start", 40, long_log, true, numbered_lines(15, 20)},
      {"one long line", 44, std::string(150, 'x') + "\n", true, std::string(43, 'x') + "\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    auto log = dir.path / "x.log";
    test::write_file(log, c.text);
    EXPECT_EQ(bound_log(log, {100, c.keep}), c.cut) << c.name;
    EXPECT_EQ(test::read_file(log), c.after) << c.name;
  }
  const LogBound bound{100, 44};
  TempDir dir;
  EXPECT_FALSE(bound_log(dir.path / "missing.log", bound));
  auto target = dir.path / "target";
  test::write_file(target, long_log);
  std::filesystem::create_symlink(target, dir.path / "link.log");
  EXPECT_FALSE(bound_log(dir.path / "link.log", bound));
  EXPECT_EQ(test::read_file(target), long_log);
}

// Something planted at a log's path with no role running (a hard link to another file of the user's, a
// symbolic link), or swapped in between a look and the cut, is never cut: the look and the cut work on
// one open file, checked to be the log's own.
TEST(LogBound, NothingButALogOfItsOwnIsEverCut) {
  namespace fs = std::filesystem;
  const LogBound bound{100, 44};
  const std::string secret = numbered_lines(0, 20);  // 150 bytes: past the limit
  TempDir dir;
  const auto victim = dir.path / "victim.txt";
  const auto log = dir.path / "x.log";
  const struct {
    const char* planted;
    std::function<void()> plant;
  } cases[] = {
      {"hard link", [&] { fs::create_hard_link(victim, log); }},
      {"symbolic link", [&] { fs::create_symlink(victim, log); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.planted);
    test::write_file(victim, secret);
    c.plant();
    EXPECT_FALSE(bound_log(log, bound));
    {
      LogKeeper keeper([&] { return std::vector{log}; }, bound, {std::chrono::milliseconds(1), std::chrono::milliseconds(5)});
      ASSERT_TRUE(test::wait_until([&] { return keeper.rounds() > 3; }, std::chrono::seconds(10)));
    }
    EXPECT_EQ(test::read_file(victim), secret);
    fs::remove(log);
  }

  // A log of its own and a link to the victim take turns at the path while the cut runs.
  test::write_file(victim, secret);
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const auto next = dir.path / "next";
    for (int turn = 0; !done; ++turn) {
      if (turn % 2) {
        test::write_file(next, secret);
      } else {
        fs::create_symlink(victim, next);
      }
      fs::rename(next, log);
    }
  });
  for (int i = 0; i < 20000; ++i) bound_log(log, bound);
  done = true;
  swapper.join();
  EXPECT_EQ(test::read_file(victim), secret);
}

// The host launches the child with its log open for appending: after a cut its lines land at the new
// end, with no hole of zero bytes where the old end was, and the readers see the newest lines.
TEST(LogBound, AChildTheHostLaunchedWritesOnAtTheNewEndAndTheReadersFollow) {
  TempDir dir;
  auto app = test::app_in(dir.path);
  const auto tool = test::write_script(dir.path / "bin", "writer",
                                       "i=0; while [ $i -lt 4000 ]; do echo \"GPU0: Total Speed: 1.$i GH/s, accepted $i\"; "
                                       "i=$((i+1)); done; sleep 0.3; echo 'GPU0: Total Speed: 9.99 GH/s, final'; sleep 60");
  test::ProcsGuard guard;
  auto child = spawn_logged(app, {tool, {}, std::nullopt}, "pool");
  ASSERT_TRUE(child) << child.error();
  guard.procs.pool_child.set(std::move(*child));
  const auto log = *log_path(app, "pool");
  const LogBound bound{64 * 1024, 8 * 1024};
  ASSERT_TRUE(test::wait_until([&] { return std::filesystem::file_size(log) > bound.limit; }, std::chrono::seconds(10)));
  ASSERT_TRUE(test::wait_until([&] { return bound_log(log, bound); }, std::chrono::seconds(10)));
  ASSERT_TRUE(test::wait_until([&] { return test::read_file(log).ends_with("final\n"); }, std::chrono::seconds(10)));
  const std::string text = test::read_file(log);
  EXPECT_EQ(text.find('\0'), std::string::npos) << "a hole where the old end was";
  EXPECT_EQ(text.find("accepted 0\n"), std::string::npos) << "the oldest lines were cut";
  EXPECT_TRUE(text.starts_with("GPU0: ")) << "the kept part starts at a line";
  EXPECT_EQ(parse_pool_speed(read_log_tail(app, "pool", kPoolTailBudget)), "9.99 GH/s");
  EXPECT_TRUE(log_for_viewing(app, "pool")->ends_with("final\n"));
}

// The keeper's next look comes when the fastest growth seen would fill the least room left, between the
// shortest and the longest wait.
TEST(LogBound, TheKeeperLooksSoonerTheNearerTheFastestGrowthComesToTheLimit) {
  using std::chrono::milliseconds;
  constexpr LogPace pace{milliseconds(100), milliseconds(1000)};
  constexpr std::uintmax_t MiB = 1 << 20;
  struct Case {
    const char* name;
    std::uintmax_t room;
    double per_second;
    milliseconds wait;
  };
  const Case cases[] = {
      {"nothing grew", 60 * MiB, 0, pace.longest},
      {"a quiet log far from the limit", 60 * MiB, 1024, pace.longest},
      {"the room fills in exactly the longest wait", 100 * MiB, 100.0 * MiB, pace.longest},
      {"the room fills in 400 ms", 40 * MiB, 100.0 * MiB, milliseconds(400)},
      {"the room fills sooner than the shortest wait", MiB, 100.0 * MiB, pace.shortest},
      {"no room left", 0, 1, pace.shortest},
  };
  for (const auto& c : cases) EXPECT_EQ(next_look(c.room, c.per_second, pace), c.wait) << c.name;
}

// The largest size a file reached while it was watched, sampled as fast as the machine allows.
class LargestSize {
 public:
  explicit LargestSize(std::filesystem::path file)
      : sampler_([this, file = std::move(file)] {
          while (!done_) {
            std::error_code ignored;
            const auto size = std::filesystem::file_size(file, ignored);
            if (!ignored && size > largest_) largest_ = size;
          }
        }) {}
  ~LargestSize() { stop(); }
  std::uintmax_t seen() {
    stop();
    return largest_;
  }

 private:
  void stop() {
    done_ = true;
    if (sampler_.joinable()) sampler_.join();
  }
  std::atomic<std::uintmax_t> largest_{0};
  std::atomic<bool> done_{false};
  std::thread sampler_;
};

TEST(LogBound, TheKeeperHoldsAFastWriterWithinTwoRoundsWritingOfTheLimit) {
  TempDir dir;
  const auto log = dir.path / "fast.log";
  const LogBound bound{1 << 20, 128 << 10};
  // The writer writes as fast as it can, but at most kPerRound bytes between two of the keeper's
  // rounds (it waits for the next round), so the machine's load cannot make the test flaky.
  constexpr std::uintmax_t kChunk = 64 << 10;
  constexpr std::uintmax_t kPerRound = 10 * kChunk;
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  LargestSize largest(log);
  int written_lines = 0;
  {
    LogKeeper keeper([&] { return std::vector{log}; }, bound, {std::chrono::milliseconds(5), std::chrono::milliseconds(50)});
    std::string chunk;
    for (std::uintmax_t total = 0; total < (24u << 20);) {
      const auto round = keeper.rounds();
      for (std::uintmax_t in_round = 0; in_round < kPerRound; in_round += chunk.size()) {
        chunk.clear();
        while (chunk.size() < kChunk) chunk += "line " + std::to_string(written_lines++) + " of the fast writer\n";
        ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
        total += chunk.size();
      }
      ASSERT_TRUE(test::wait_until([&] { return keeper.rounds() > round; }, std::chrono::seconds(10)));
    }
    const auto last = keeper.rounds();
    ASSERT_TRUE(test::wait_until([&] { return keeper.rounds() > last + 1; }, std::chrono::seconds(10)));
  }
  ::close(fd);
  // A round may start just before a batch, and the next one cut it: two batches past the limit at most.
  EXPECT_LE(largest.seen(), bound.limit + 2 * (kPerRound + kChunk));
  const std::string text = test::read_file(log);
  EXPECT_LE(text.size(), bound.limit);
  EXPECT_TRUE(text.starts_with("line ")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with("line " + std::to_string(written_lines - 1) + " of the fast writer\n"));
}

// A child starts, or a quiet log begins to flood, while the keeper is in its longest wait: it looks again
// within its shortest wait, so the log passes the limit by what is written in about that time.
TEST(LogBound, AFloodAfterQuietIsCaughtWithinTheShortestWait) {
  using namespace std::chrono;
  TempDir dir;
  const auto log = dir.path / "logs" / "pool.log";
  std::filesystem::create_directories(log.parent_path());
  const LogBound bound{1 << 20, 128 << 10};
  constexpr LogPace pace{milliseconds(100), milliseconds(3000)};
  constexpr double kBytesPerSecond = 10 << 20;
  LogKeeper keeper([&] { return std::vector{log}; }, bound, pace);
  // Its first look finds nothing: the next comes only after the longest wait unless a write wakes it.
  ASSERT_TRUE(test::wait_until([&] { return keeper.rounds() > 0; }, seconds(10)));
  LargestSize largest(log);
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string chunk = numbered_lines(0, 4000);  // about 40 KiB
  const auto start = steady_clock::now();
  double written = 0;
  while (steady_clock::now() - start < seconds(1)) {
    ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    written += static_cast<double>(chunk.size());
    std::this_thread::sleep_until(start + duration_cast<steady_clock::duration>(duration<double>(written / kBytesPerSecond)));
  }
  ::close(fd);
  // Three shortest waits' writing, for a loaded machine's late wake-ups.
  EXPECT_LE(largest.seen(), bound.limit + static_cast<std::uintmax_t>(kBytesPerSecond * 0.3) + chunk.size());
}

}  // namespace
}  // namespace talvo
