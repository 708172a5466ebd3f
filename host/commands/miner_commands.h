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

Result<std::string> start_pool_miner(const AppContext& app, Procs& procs, const std::string& engine,
                                     const std::vector<std::string>& args);
std::string stop_pool_miner(Procs& procs);

}  // namespace talvo
