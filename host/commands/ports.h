#pragma once
// The fixed ports of the tools the host runs: the node's RPC service, its peer service in the public
// modes, and the stratum bridge's service for rigs.
#include <cstdint>
#include <string>

namespace talvo {

inline constexpr std::uint16_t kNodeRpcPort = 22110;
inline constexpr std::uint16_t kNodePeerPort = 22111;
inline constexpr std::uint16_t kStratumPort = 5555;

// Where the node's RPC service listens and where the miners and talvoctl reach it.
inline std::string node_rpc_address() { return "127.0.0.1:" + std::to_string(kNodeRpcPort); }

}  // namespace talvo
