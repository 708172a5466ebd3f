#pragma once
// mining_status: which mining children run and what their logs say they achieve.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"
#include "procs.h"

namespace talvo {

struct MiningFigures {
  std::string hashrate = "0 H/s";
  uint32_t workers = 0;
  uint32_t blocks = 0;
  bool operator==(const MiningFigures&) const = default;
};

// The stratum bridge's newest statistics table: totals row hash rate and blocks, worker rows.
MiningFigures parse_bridge_table(std::string_view tail);

// A pool engine's newest speed reading: on the newest line where "speed" (letter case ignored) is
// followed by a number and a hash rate unit, that number and the unit ("1.24 GH/s"); empty when none.
std::string parse_pool_speed(std::string_view tail);

// What a pool engine's log says of its pool: the newest line that speaks of the link decides. An
// error line (a failed, refused, lost or timed-out connection, "disconnected", "cannot resolve")
// makes it "error" with that line; a line saying it connected, logged in or was authorized, or one
// that reports accepted shares, makes it "connected"; nothing of either, "connecting". The share
// counts are those of the newest line that gives them ("accepted 12", "Rejected: 0").
struct PoolLink {
  std::string state = "connecting";
  std::string error_line;
  std::optional<uint64_t> accepted;
  std::optional<uint64_t> rejected;
  bool operator==(const PoolLink&) const = default;
};
PoolLink parse_pool_link(std::string_view tail);

// The hash of the newest block the solo miner saw accepted ("Block <hash> accepted"), or empty.
std::string parse_accepted_block(std::string_view tail);

// The solo miner's newest "hash rate is " sentence.
MiningFigures parse_hash_rate_sentence(std::string_view tail);

// {miner, pool, stratum, hashrate, poolHashrate, workers, blocks, lastBlock, poolLink, poolError,
// poolAccepted, poolRejected, poolLines}: `miner` the solo miner runs, `pool` the pool engine runs;
// `hashrate` is the bridge's figure, else the solo miner's; lastBlock the solo miner's newest accepted block; the pool fields describe the running engine (poolLink
// "connected", "connecting" or "error"; shares null when its log gives none; poolLines its newest
// log lines). Never fails.
nlohmann::json mining_status(const AppContext& app, Procs& procs);

}  // namespace talvo
