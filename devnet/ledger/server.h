// The explorer REST API stand-in: routes, CORS, fault injection and the /_devnet/ control endpoints.
#pragma once

#include "daa_clock.h"
#include "faults.h"
#include "ledger.h"

#include <httplib.h>

namespace talvo::devnet {

struct DevnetState {
  Ledger ledger;
  DaaClock clock;
  Faults faults;
  std::mutex stats_mutex;
  std::map<std::string, std::uint64_t> requests_by_path;
};

void install_routes(httplib::Server& server, DevnetState& state);

}  // namespace talvo::devnet
