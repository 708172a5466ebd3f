// Reads the JSON body of POST /transactions into a Transaction, checking its exact shape.
#pragma once

#include "ledger.h"

#include <nlohmann/json.hpp>

namespace talvo::devnet {

// Integers must be JSON integers (no floats, no strings); throws Rejected naming the bad field.
Transaction parse_submit_body(const nlohmann::json& body);

}  // namespace talvo::devnet
