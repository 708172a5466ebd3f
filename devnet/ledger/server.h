// The explorer REST API stand-in: routes, CORS, fault injection and the /_devnet/ control endpoints.
#pragma once

#include "daa_clock.h"
#include "faults.h"
#include "ledger.h"

#include <httplib.h>

namespace talvo::devnet {

struct DevnetState {
  DevnetState(std::uint64_t daa_start, double daa_rate, std::uint64_t fault_seed)
      : clock(daa_start, daa_rate), faults(fault_seed) {}

  Ledger ledger;
  DaaClock clock;
  Faults faults;
  std::mutex stats_mutex;
  std::map<std::string, std::uint64_t> requests_by_path;
};

void install_routes(httplib::Server& server, DevnetState& state);

}  // namespace talvo::devnet
