/*
 * Runs one blocking libcurl transfer per call, on a handle of its own; calls share nothing here
 * but the one-time global setup. While curl_easy_perform runs, collect gathers the body in a
 * Download on the caller's stack and enforces the size cap. Afterwards the cap is looked at first,
 * then curl's own result, and only then is a response built.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace talvo::platform {

namespace {

struct Download {
  CURL* curl;
  std::size_t max_body;
  std::string body;
  bool too_long = false;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* download = static_cast<Download*>(user);
  size_t n = size * count;
  long status = 0;
  // Headers come before the body, so the status is already known here.
  curl_easy_getinfo(download->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return n;  // a failure's body is never returned: do not keep it
  // The cap itself is allowed: with max_body 10 and 8 bytes held, a piece of 2 is kept and one of
  // 3 stops the transfer.
  if (download->body.size() + n > download->max_body) {
    download->too_long = true;
    return 0;  // aborts the transfer
  }
  download->body.append(data, n);
  return n;
}

}  // namespace

Result<HttpResponse> http_request(const HttpRequest& request) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Result<HttpResponse>::failure("cannot create an HTTP client");
  curl_slist* list = nullptr;
  // curl would otherwise add "Expect: 100-continue" to larger POSTs.
  list = curl_slist_append(list, "Expect:");
  for (const auto& header : request.headers) list = curl_slist_append(list, header.c_str());
  // curl keeps only a pointer to this list, so it has to outlive the transfer.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(list, curl_slist_free_all);

  Download download{curl.get(), request.max_body, {}};
  char detail[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // An empty proxy overrides the environment's; otherwise curl reads the user's settings from it.
  if (!request.through_proxy) curl_easy_setopt(c, CURLOPT_PROXY, "");
  // To curl a limit of 0 means no limit at all.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.limit.count()));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // safe off the main thread
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &download);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  if (request.post) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // The body is not copied, so the request must stay unchanged until the transfer ends. The
    // explicit size below lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }

  CURLcode code = curl_easy_perform(c);
  // Comes before the check of code: the abort by collect also surfaces there, as a general write
  // error that would not mention the limit.
  if (download.too_long)
    return Result<HttpResponse>::failure("response body of " + request.url + " exceeds " +
                                         std::to_string(request.max_body) + " bytes");
  if (code != CURLE_OK)
    return Result<HttpResponse>::failure(request.url + ": " + (*detail ? detail : curl_easy_strerror(code)));
  HttpResponse response;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
  // A status such as 404 is still a successful result, and the caller has to look at status.
  if (response.status < 400) response.body = std::move(download.body);
  return response;
}

}  // namespace talvo::platform
