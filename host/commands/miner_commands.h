#pragma once
// Start and stop of the solo miner, the stratum bridge and the user's pool engine.
#include <string>
#include <vector>

#include "app_context.h"
#include "procs.h"
#include "result.h"

namespace talvo {

Result<std::string> start_solo_miner(const AppContext& app, Procs& procs, const std::string& address);
std::string stop_miner(Procs& procs);

Result<std::string> start_stratum(const AppContext& app, Procs& procs);
std::string stop_stratum(Procs& procs);

// `password`: the pool password the user gave (empty: none of the user's own), hidden by its value in the
// note a failed start leaves in the log.
Result<std::string> start_pool_miner(const AppContext& app, Procs& procs, const std::string& engine,
                                     const std::vector<std::string>& args, const std::string& password = "");
std::string stop_pool_miner(Procs& procs);

}  // namespace talvo
