#pragma once
// One HTTP(S) request (libcurl on Linux, WinHTTP on Windows): only http and https, also on
// redirects, with a time limit on the whole request and a cap on the body. A redirect to another
// scheme, host or port loses the request's Authorization header.
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "result.h"

namespace talvo::platform {

struct HttpRequest {
  bool post = false;
  std::string url;
  std::string body;                  // sent with a POST
  std::vector<std::string> headers;  // "Name: value"
  std::chrono::milliseconds limit{10'000};
  std::size_t max_body = 10 * 1024 * 1024;
  // The user's proxy settings apply; false: straight to the server, whatever its address (a model runner
  // gets its bearer key and the prompt, which no proxy may see).
  bool through_proxy = true;
};

struct HttpResponse {
  long status = 0;
  std::string body;  // raw bytes; empty for a status of 400 or above
};

// Fails with the client's description when no response arrives in time or the body is too long.
Result<HttpResponse> http_request(const HttpRequest& request);

}  // namespace talvo::platform
