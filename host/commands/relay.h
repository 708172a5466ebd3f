#pragma once
// local_http: one HTTP request on the page's behalf (model runners), the body handed back as text.
#include <optional>
#include <string>

#include "app_context.h"
#include "result.h"

namespace talvo {

// POST when `method` is "post" in any letter case, else GET. Fails for a status of 400 or above
// (naming URL and status), a body over 10 MiB, or no response within the method's time limit.
Result<std::string> local_http(const TimeLimits& limits, const std::string& method, const std::string& url,
                               const std::string& body, const std::optional<std::string>& auth);

}  // namespace talvo
