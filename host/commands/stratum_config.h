#pragma once
// The stratum bridge's configuration, rewritten before every bridge start.
#include <filesystem>
#include <string>

#include "result.h"

namespace talvo {

// The fixed text of "config.yaml": the bridge's port, the node's RPC service, share and output settings.
std::string stratum_config_text();

// Writes "config.yaml" into `dir`, replacing what is there. Fails with the system text.
Result<std::filesystem::path> write_stratum_config(const std::filesystem::path& dir);

}  // namespace talvo
