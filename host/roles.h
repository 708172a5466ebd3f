#pragma once
// The children the host runs, each named by its role: the name of its log, its slot's name in
// running_roles, the `role` of log_tail and the roles the quit question names to the page.
#include <array>

namespace talvo {

inline constexpr const char* kNodeRole = "node";
inline constexpr const char* kMinerRole = "miner";        // the solo miner
inline constexpr const char* kStratumRole = "stratum";    // the ASIC stratum bridge
inline constexpr const char* kPoolRole = "pool";          // the user's pool engine

inline constexpr std::array<const char*, 4> kRoles = {kNodeRole, kMinerRole, kStratumRole, kPoolRole};

}  // namespace talvo
