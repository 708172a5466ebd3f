/*
 * Builds the mining status from two sources: which children run, and the ends of the logs they
 * write. mining_status reads a tail for each running child whose figures it needs and passes it to
 * the parsers, which keep no state and work on text alone. They search from the last line
 * backwards, so the newest reading wins, and a tail without a match gives default or empty values
 * instead of an error.
 */
#include "mining_status.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <vector>

#include "log_tail.h"
#include "roles.h"
#include "text.h"

namespace talvo {

namespace {

// Marks a row of the bridge's table: a rate's "/s", exactly one space, then the column bar.
constexpr std::string_view kRowMarker = "/s |";

bool contains(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos;
}

// n bars give n + 1 fields, blank ones included, so a field's index is its column: "| 5 |" gives
// "", " 5 " and "".
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    auto bar = line.find('|');
    fields.push_back(line.substr(0, bar));
    if (bar == std::string_view::npos) return fields;
    line.remove_prefix(bar + 1);
  }
}

// An optional "+" and one or more ASCII digits, at most 4294967295; anything else counts as 0.
uint32_t parse_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return 0;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    // Testing after every digit also keeps the 64-bit value from overflowing, however long the
    // text: 4294967295 is returned, 4294967296 gives 0.
    if (value > UINT32_MAX) return 0;  // leading zeros are fine, overflow is not
  }
  return static_cast<uint32_t>(value);
}

// The totals row has a blank first column where a worker row has a name. Requiring four fields
// lets parse_bridge_table read fields 1 and 3 without a further check.
bool is_totals_row(std::string_view line) {
  if (!contains(line, kRowMarker)) return false;
  auto fields = split_fields(line);
  return fields.size() >= 4 && trim(fields[0]).empty();
}

// Only the text's side is lowered, so `lower_word` must already be in lower case or it never
// matches. The result is a position in the original text.
size_t find_ignoring_ascii_case(std::string_view text, std::string_view lower_word) {
  auto at = std::search(text.begin(), text.end(), lower_word.begin(), lower_word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
  return at == text.end() ? std::string_view::npos : static_cast<size_t>(at - text.begin());
}

// The leading decimal number of a word ("2.15" of "2.15GH/s"): its length, 0 when it starts with none.
size_t number_length(std::string_view word) {
  auto digits_from = [&](size_t i) {
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') ++i;
    return i;
  };
  size_t end = digits_from(0);
  if (end == 0) return 0;
  // The point counts only with a digit after it: "2.15GH/s" gives 4, while "2." gives 1 and ".5"
  // gives 0.
  if (end + 1 < word.size() && word[end] == '.') {
    size_t fraction_end = digits_from(end + 1);
    if (fraction_end > end + 1) end = fraction_end;
  }
  return end;
}

// A hash rate unit in any letter case, with an optional decimal prefix and closing punctuation
// ("Gh/s,"), written the usual way ("GH/s", "kH/s"); none for anything else.
std::optional<std::string> rate_unit(std::string_view word) {
  while (!word.empty() && std::string_view(",;.)").find(word.back()) != std::string_view::npos) word.remove_suffix(1);
  std::string prefix;
  // Four characters mean a prefix and three mean plain "H/s". "Gh/s," loses its comma, "G" is
  // found as "g" and the result is "GH/s"; only "k" stays in lower case.
  if (word.size() == 4) {
    char p = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
    if (std::string_view("kmgtpe").find(p) == std::string_view::npos) return std::nullopt;
    prefix = p == 'k' ? "k" : std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(p))));
    word.remove_prefix(1);
  }
  if (word.size() != 3 || (word[0] != 'h' && word[0] != 'H') || word.substr(1) != "/s") return std::nullopt;
  return prefix + "H/s";
}

// The first number that a hash rate unit follows (in the same word or the next), after the first word.
std::optional<std::string> first_rate(std::string_view text) {
  auto words = split_words(text);
  // Starts at 1 because parse_pool_speed passes text that begins with "speed" itself. In "speed
  // 10s 1.24 GH/s", "10s" leaves "s", which is no unit, so the search goes on to "1.24", takes its
  // unit from the next word and returns "1.24 GH/s".
  for (size_t i = 1; i < words.size(); ++i) {
    size_t length = number_length(words[i]);
    if (length == 0) continue;
    auto rest = words[i].substr(length);
    auto unit = rate_unit(!rest.empty() ? rest : i + 1 < words.size() ? words[i + 1] : std::string_view{});
    if (unit) return std::string(words[i].substr(0, length)) + " " + *unit;
  }
  return std::nullopt;
}

}  // namespace

MiningFigures parse_bridge_table(std::string_view tail) {
  MiningFigures figures;
  auto lines = split_lines(tail);
  // Searching from the end finds the newest table's totals. Without one, the default figures are
  // returned.
  auto totals = std::find_if(lines.rbegin(), lines.rend(), is_totals_row);
  if (totals == lines.rend()) return figures;
  auto fields = split_fields(*totals);
  figures.hashrate = std::string(trim(fields[1]));
  figures.blocks = parse_count(trim(fields[3]));
  // In this reverse walk, next is the line above. Worker rows are counted upwards until the
  // table's heading or a "====" rule, so older tables add nothing; other lines are passed over. If
  // the tail begins inside the table, only the rows it holds are counted.
  for (auto line = std::next(totals); line != lines.rend(); ++line) {
    if (contains(*line, kRowMarker) && !trim(line->substr(0, line->find('|'))).empty()) {
      ++figures.workers;  // counted before the stop tests: a worker row may hold "===="
    } else if (contains(*line, "worker name") || contains(*line, "====")) {
      break;
    }
  }
  return figures;
}

std::string parse_pool_speed(std::string_view tail) {
  auto lines = split_lines(tail);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    auto at = find_ignoring_ascii_case(*line, "speed");
    // A line that names a speed but gives no rate does not end the search either; an older line
    // may still supply one.
    if (at == std::string_view::npos) continue;
    if (auto rate = first_rate(line->substr(at))) return *rate;
  }
  return "";
}

namespace {

// Entries here and in kLinkUp must be in lower case, as find_ignoring_ascii_case lowers only the
// log's side.
constexpr std::string_view kLinkErrors[] = {
    "connection failed", "connection refused", "connection lost", "connection closed", "connection timed out",
    "connection error", "failed to connect", "could not connect", "unable to connect", "cannot connect",
    "disconnected", "cannot resolve", "could not resolve", "timed out", "refused",
};
constexpr std::string_view kLinkUp[] = {"connected to", "logged in", "authorized", "login succeeded", "subscribed"};

bool has_any(std::string_view line, std::span<const std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return find_ignoring_ascii_case(line, word) != std::string_view::npos; });
}

// The count after `word` ("accepted 12", "Accepted: 12", "accepted=12"), if the line gives one.
std::optional<uint64_t> count_after(std::string_view line, std::string_view word) {
  auto at = find_ignoring_ascii_case(line, word);
  if (at == std::string_view::npos) return std::nullopt;
  auto rest = line.substr(at + word.size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':' || rest.front() == '=')) rest.remove_prefix(1);
  uint64_t value = 0;
  size_t digits = 0;
  // Eighteen digits always fit in 64 bits, so the value cannot overflow; any further digits are
  // ignored.
  for (; digits < rest.size() && digits < 18 && rest[digits] >= '0' && rest[digits] <= '9'; ++digits)
    value = value * 10 + static_cast<uint64_t>(rest[digits] - '0');
  if (digits == 0) return std::nullopt;
  return value;
}

constexpr size_t kShownLineBytes = 200;  // of an error line shown on the card

}  // namespace

PoolLink parse_pool_link(std::string_view tail) {
  PoolLink link;
  auto lines = split_lines(tail);
  bool decided = false;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    // The share counts and the link state are looked for independently in one walk. With "accepted
    // 12 rejected 1" followed by "connection lost", the state is "error" and the counts are still
    // 12 and 1. Both counts come from one line, so `rejected` stays empty when that line lacks it,
    // rather than being paired with an older figure.
    if (!link.accepted) {
      link.accepted = count_after(*line, "accepted");
      if (link.accepted) link.rejected = count_after(*line, "rejected");
    }
    if (decided) continue;
    // Errors are tested first because a line can match both lists: "disconnected to" also contains
    // "connected to".
    if (has_any(*line, kLinkErrors)) {
      link.state = "error";
      link.error_line = std::string(trim(line->substr(0, kShownLineBytes)));
      decided = true;
    } else if (has_any(*line, kLinkUp) || count_after(*line, "accepted")) {
      link.state = "connected";
      decided = true;
    }
    if (decided && link.accepted) break;
  }
  return link;
}

std::string parse_accepted_block(std::string_view tail) {
  auto lines = split_lines(tail);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    auto words = split_words(*line);
    // Written as i + 2 < size because size - 2 would wrap round for lines of fewer than two words.
    for (size_t i = 0; i + 2 < words.size(); ++i)
      if (words[i] == "Block" && words[i + 2] == "accepted") return std::string(words[i + 1]);
  }
  return "";
}

MiningFigures parse_hash_rate_sentence(std::string_view tail) {
  constexpr std::string_view kSentence = "hash rate is ";
  MiningFigures figures;
  auto lines = split_lines(tail);
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
    auto at = line->find(kSentence);
    // Without the sentence anywhere, the default "0 H/s" stays; workers and blocks are not set
    // here at all.
    if (at == std::string_view::npos) continue;
    figures.hashrate = std::string(trim(line->substr(at + kSentence.size())));
    break;
  }
  return figures;
}

nlohmann::json mining_status(const AppContext& app, Procs& procs) {
  // Each running state is read once and reused, so the flags, figures and ended texts of one
  // answer agree even if a child ends meanwhile.
  bool solo = is_running(procs.miner_child);
  bool bridge = is_running(procs.stratum_child);
  bool pool = is_running(procs.pool_child);
  MiningFigures figures;
  // Read even when the bridge supplies the hash rate, because lastBlock comes from this tail.
  const std::string solo_tail = solo ? read_log_tail(app, kMinerRole, kSoloMinerTailBudget) : "";
  if (bridge) {
    figures = parse_bridge_table(read_log_tail(app, kStratumRole, kStratumTailBudget));
  } else if (solo) {
    figures = parse_hash_rate_sentence(solo_tail);
  }
  const std::string pool_tail = pool ? read_log_tail(app, kPoolRole, kPoolTailBudget) : "";
  // For a stopped engine the tail is empty and this yields "connecting", which is why the answer
  // below replaces the state with "" unless the pool runs.
  const PoolLink link = parse_pool_link(pool_tail);
  // A missing count becomes null, so the page can tell "not reported" from 0.
  auto optional_count = [](const std::optional<uint64_t>& count) { return count ? nlohmann::json(*count) : nlohmann::json(); };
  // Whether each miner runs, keyed by its role as the page reads it.
  return {
      {kMinerRole, solo},
      {kPoolRole, pool},
      {kStratumRole, bridge},
      {"hashrate", figures.hashrate},
      {"poolHashrate", pool ? parse_pool_speed(pool_tail) : ""},
      {"workers", figures.workers},
      {"blocks", figures.blocks},
      {"lastBlock", parse_accepted_block(solo_tail)},
      {"poolLink", pool ? link.state : ""},
      {"poolError", link.error_line},
      {"poolAccepted", optional_count(link.accepted)},
      {"poolRejected", optional_count(link.rejected)},
      {"poolLines", newest_lines(pool_tail, kNewestLines)},
      {"minerEnded", solo ? "" : procs.miner_child.last_end.get()},
      {"poolEnded", pool ? "" : procs.pool_child.last_end.get()},
      {"stratumEnded", bridge ? "" : procs.stratum_child.last_end.get()},
  };
}

}  // namespace talvo
