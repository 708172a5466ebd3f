/*
 * Feeds literal log text to the parsers that turn the output of the node, the bridge and the two
 * kinds of miner into status values, then compares the results. No process or file takes part, so
 * a case is just an input and its expected answer. The rule running through the tests is that the
 * newest line able to answer wins, and lines that say nothing useful are passed over. Tables
 * therefore often put an older, contradicting line before the deciding one, or noise after it.
 */
#include <gtest/gtest.h>

#include "commands/mining_status.h"
#include "commands/node_status.h"

namespace talvo {
namespace {

// Recency comes first, then rank within one line: a synced marker beats headers, and headers beat
// the UTXO text wherever the two stand in the line. So "is synced" followed by a newer "headers
// (90)" reads as not synced, 90% headers. Markers are case-sensitive: "resolving virtual" with a
// small r decides nothing.
TEST(NodeTail, NewestDecisiveLineWins) {
  struct Case {
    // The progress figure is whatever stands between "headers (" and the next ")", or the end of
    // the line if there is none. It is not checked to be a number, so "12%" gives "12%% headers"
    // and an empty rest gives "% headers".
    std::string_view tail;
    SyncState state;
  } cases[] = {
      {"", {false, ""}},
      {"nothing to see\n", {false, ""}},
      {"Processed 1200 block headers (37) so far\n", {false, "37% headers"}},
      {"x headers (12%)\n", {false, "12%% headers"}},
      {"x headers (", {false, "% headers"}},
      {"headers (55 left\n", {false, "55 left% headers"}},
      {"Resolving virtual parents\n", {false, "resolving virtual"}},
      {"resolving virtual parents\n", {false, ""}},
      {"Received 3 UTXO set chunks\n", {false, "downloading state"}},
      {"Validating pruning point proof\n", {false, "validating proof"}},
      {"headers (4) UTXO set chunks\n", {false, "4% headers"}},
      {"UTXO set chunks then headers (4)\n", {false, "4% headers"}},
      {"block via relay\n", {true, ""}},
      {"node is synced\n", {true, ""}},
      {"Accepted block abc\n", {true, ""}},
      {"is synced, headers (9)\n", {true, ""}},  // synced markers come first
      {"headers (10)\nis synced\nnoise\n", {true, ""}},
      {"is synced\nheaders (90)\n", {false, "90% headers"}},
      {"headers (10)\r\nResolving virtual\r\n", {false, "resolving virtual"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_node_tail(c.tail), c.state) << testing::PrintToString(c.tail);
}

// The totals row is the one with an empty name. Its 2.00 TH/s and 3 blocks are the sums of the two
// rigs, so a worker row taken for the totals would show in the result.
constexpr std::string_view kTable =
    "==========\n"
    " worker name | avg hashrate | acc/stl/inv | blocks | uptime\n"
    "-----\n"
    " rig1 | 1.20 TH/s | 10/0/0 | 2 | 1h\n"
    " rig2 | 0.80 TH/s | 7/0/0 | 1 | 1h\n"
    "-----\n"
    " | 2.00 TH/s | 17/0/0 | 3 | 1h\n";

// Varies only the blocks field of the totals row. The rate and the single worker must come out the
// same whatever that field holds.
std::string with_totals_blocks(std::string_view blocks) {
  return " rig1 | 1.20 TH/s | 1 | 0 | 1h\n | 1.20 TH/s | 1 | " + std::string(blocks) + " | 1h\n";
}

// Workers are the named rows above the newest totals row, back to a border or heading, so rig9
// between two tables is not counted. A totals row needs four fields: " | 9 H/s | x" has three, and
// the older row answers instead. Worker rows count with three.
TEST(BridgeTable, ReadsTheNewestTotalsRowAndItsWorkerRows) {
  struct Case {
    std::string name;
    std::string tail;
    // Rate, workers, blocks. Blocks may carry one plus sign and reach 4294967295; a larger number,
    // a minus sign, a decimal or plain text gives 0 while the other figures stand.
    MiningFigures figures;
  } cases[] = {
      {"table", std::string(kTable), {"2.00 TH/s", 2, 3}},
      {"crlf", "==\r\n worker name | x\r\n a | 1 H/s | 1 | 0\r\n | 1 H/s | 1 | 5 \r\n", {"1 H/s", 1, 5}},
      {"spaces before bar", " rig1 | 1.20 TH/s   | 1 | 2\n | 2.00 TH/s   | 17 | 3 | 1h\n", {"0 H/s", 0, 0}},
      {"two tables", std::string(kTable) + " rig9 | 9 H/s | 1 | 1 | 1h\n" + std::string(kTable), {"2.00 TH/s", 2, 3}},
      {"totals without heading", " a | 1 H/s | x\n b | 2 H/s | x\n | 3 H/s | x | 0\n", {"3 H/s", 2, 0}},
      {"row with border text counts", "====\n a ==== | 1 H/s | x\n | 1 H/s | x | 1\n", {"1 H/s", 1, 1}},
      {"too few fields skipped", " | 1 H/s | x | 4\n | 9 H/s | x\n", {"1 H/s", 0, 4}},
      {"blocks n/a", with_totals_blocks("n/a"), {"1.20 TH/s", 1, 0}},
      {"blocks -1", with_totals_blocks("-1"), {"1.20 TH/s", 1, 0}},
      {"blocks +7", with_totals_blocks("+7"), {"1.20 TH/s", 1, 7}},
      {"blocks max", with_totals_blocks("4294967295"), {"1.20 TH/s", 1, 4294967295u}},
      {"blocks overflow", with_totals_blocks("4294967296"), {"1.20 TH/s", 1, 0}},
      {"blocks leading zeros", with_totals_blocks("+00000000007"), {"1.20 TH/s", 1, 7}},
      {"blocks sign only", with_totals_blocks("+"), {"1.20 TH/s", 1, 0}},
      {"blocks decimal", with_totals_blocks("1.5"), {"1.20 TH/s", 1, 0}},
      {"no table", "starting\n", {"0 H/s", 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_bridge_table(c.tail), c.figures) << c.name;
}

// A number counts only with a hash unit behind it, so "speed 3 shares, 4.5 GH/s" skips the 3. The
// result is respelled with one space and fixed capitals: "910.4kh/s;" becomes "910.4 kH/s".
TEST(PoolSpeed, NewestNumberWithAUnitAfterSpeed) {
  struct Case {
    std::string_view tail;
    std::string_view rate;
  } cases[] = {
      {"[12:00:01] POOL GPU0: Total Speed: 1.24 GH/s, accepted 3\n", "1.24 GH/s"},
      {"GPU0: Speed: 2.15 GH/s accepted 4\n", "2.15 GH/s"},
      {"Average speed (30s): 0.512 Mh/s\n", "0.512 MH/s"},
      {"SPEED 910.4kh/s;\n", "910.4 kH/s"},
      {"speed 7 h/s\n", "7 H/s"},
      {"speed 1 GH/s\nnoise\nSpeed 2 TH/s x\n", "2 TH/s"},
      {"speed 1 GH/s\ntotal speed 910.4\n", "1 GH/s"},  // no unit: not a reading, the older line counts
      {"speed 3 shares, 4.5 GH/s\n", "4.5 GH/s"},
      {"2 GH/s before the speed word\n", ""},
      {"speed 5 GB/s\nspeed 5 XH/s\nspeed 1.GH/s\n", ""},
      {"speed\n", ""},
      {"no figures\n", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pool_speed(c.tail), c.rate) << c.tail;
}

TEST(PoolLink, TheNewestLineThatSpeaksOfThePoolDecides) {
  using Count = std::optional<uint64_t>;
  struct Case {
    std::string_view tail;
    // State, the deciding line in full when the state is an error, then accepted and rejected
    // counts. The counts are looked up apart from the state: "accepted=7" before a timeout still
    // gives 7. An absent count differs from a reported 0.
    PoolLink link;
  } cases[] = {
      {"", {"connecting", "", {}, {}}},
      {"Connecting to stratum+tcp://p:1\nGPU0: Total Speed: 973 MH/s\n", {"connecting", "", {}, {}}},
      {"Connecting to p\nConnected to p\nAuthorized as w\n", {"connected", "", {}, {}}},
      // the engine hashes on while the pool cannot be reached: its own error line, not "Running"
      {"Connected to p\n[ERR] Connection to p failed: Connection refused, retrying\nGPU0: Total Speed: 973 MH/s\n",
       {"error", "[ERR] Connection to p failed: Connection refused, retrying", {}, {}}},
      {"Pool disconnected\n", {"error", "Pool disconnected", {}, {}}},
      {"cannot resolve host p.example\n", {"error", "cannot resolve host p.example", {}, {}}},
      // shares reported prove the link; the newest counts are taken
      {"[ERR] connection lost\nGPU0: Speed 1 GH/s, accepted 4, rejected 1\n", {"connected", "", Count{4}, Count{1}}},
      {"Accepted: 12 Rejected: 0\nnoise\n", {"connected", "", Count{12}, Count{0}}},
      {"accepted=7\nConnection timed out\n", {"error", "Connection timed out", Count{7}, {}}},
      {"accepted shares will show here\n", {"connecting", "", {}, {}}},  // no number: not a count
  };
  for (const auto& c : cases) EXPECT_EQ(parse_pool_link(c.tail), c.link) << c.tail;
}

// Finding or submitting a block is not enough. Block bb is newer but was rejected, so the older aa
// remains the answer.
TEST(AcceptedBlock, TheNewestAcceptedBlocksHash) {
  EXPECT_EQ(parse_accepted_block("INF MINR: Block aa accepted by talvod\nINF MINR: Found block bb, submitting it\n"
                                 "WRN MINR: Block bb rejected: status 500\n"),
            "aa");
  EXPECT_EQ(parse_accepted_block("Block aa accepted by talvod\nBlock cc accepted by talvod\n"), "cc");
  EXPECT_EQ(parse_accepted_block("Found block dd, submitting it\n"), "");
}

// An empty rest after the phrase gives an empty rate, while a tail without the phrase gives "0
// H/s". The capital in "Hash rate is 5" keeps it from matching.
TEST(SoloHashRateSentence, RestOfTheNewestLineTrimmed) {
  struct Case {
    std::string_view tail;
    std::string_view hashrate;
  } cases[] = {
      {"Current hash rate is 1.52 GH/s\n", "1.52 GH/s"},
      {"Current hash rate is 1 GH/s\nCurrent hash rate is 2 GH/s  \r\n", "2 GH/s"},
      {"the hash rate is \n", ""},
      {"Hash rate is 5\n", "0 H/s"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_hash_rate_sentence(c.tail).hashrate, c.hashrate) << c.tail;
}

}  // namespace
}  // namespace talvo
