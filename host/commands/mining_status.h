#pragma once
// mining_status: which mining children run and what their logs say they achieve.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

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

// The solo miner's newest "hash rate is " sentence.
MiningFigures parse_hash_rate_sentence(std::string_view tail);

// {miner, pool, stratum, hashrate, poolHashrate, workers, blocks}: `miner` the solo miner runs, `pool`
// the pool engine runs; `hashrate` is the bridge's figure, else the solo miner's. Never fails.
nlohmann::json mining_status(const AppContext& app, Procs& procs);

}  // namespace talvo
