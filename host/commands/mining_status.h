#pragma once
// mining_status: which mining children run and what the chosen one's log says it achieves.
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

// A pool engine's newest "speed" words (letter case ignored), at most three.
MiningFigures parse_speed_words(std::string_view tail);

// The solo miner's newest "hash rate is " sentence.
MiningFigures parse_hash_rate_sentence(std::string_view tail);

// {miner, stratum, hashrate, workers, blocks}. Never fails.
nlohmann::json mining_status(const AppContext& app, Procs& procs);

}  // namespace talvo
