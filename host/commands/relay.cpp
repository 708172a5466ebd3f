#include "relay.h"

#include <cctype>

#include "platform/http_client.h"
#include "text.h"

namespace talvo {

namespace {
bool is_post(const std::string& method) {
  static constexpr std::string_view kPost = "post";
  if (method.size() != kPost.size()) return false;
  for (size_t i = 0; i < kPost.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(method[i])) != kPost[i]) return false;
  return true;
}
}  // namespace

Result<std::string> local_http(const TimeLimits& limits, const std::string& method, const std::string& url,
                               const std::string& body, const std::optional<std::string>& auth) {
  platform::HttpRequest request;
  request.post = is_post(method);
  request.url = url;
  request.limit = request.post ? limits.relay_post : limits.relay_get;
  request.through_proxy = false;
  if (request.post) {
    request.body = body;
    request.headers.push_back("Content-Type: application/json");
  }
  if (auth) {
    // A line break would let the token add headers of its own.
    if (auth->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return Result<std::string>::failure("invalid auth token: control characters");
    request.headers.push_back("Authorization: Bearer " + *auth);
  }

  auto response = platform::http_request(request);
  if (!response) return Result<std::string>::failure(response.error());
  if (response->status >= 400)
    return Result<std::string>::failure("HTTP status " + std::to_string(response->status) + " from " + url);
  return repair_utf8(response->body);
}

}  // namespace talvo
