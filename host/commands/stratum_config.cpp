#include "stratum_config.h"

#include "platform/files.h"
#include "ports.h"

namespace talvo {

std::string stratum_config_text() {
  return "stratum_port: :" + std::to_string(kStratumPort) + "\n" +
         "talvod_address: localhost:" + std::to_string(kNodeRpcPort) + "\n" +
         "min_share_diff: 4\n"
         "extranonce_size: 2\n"
         "print_stats: true\n"
         "log_to_file: false\n";
}

Result<std::filesystem::path> write_stratum_config(const std::filesystem::path& dir) {
  return platform::write_file(dir / "config.yaml", stratum_config_text());
}

}  // namespace talvo
