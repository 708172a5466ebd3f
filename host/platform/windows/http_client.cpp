#include "platform/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/windows/win_text.h"

namespace talvo::platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Internet {
  HINTERNET h = nullptr;
  explicit Internet(HINTERNET handle) : h(handle) {}
  Internet(const Internet&) = delete;
  Internet& operator=(const Internet&) = delete;
  ~Internet() {
    if (h) WinHttpCloseHandle(h);
  }
};

// WinHTTP's own failures have their texts in winhttp.dll, the others in the system's table.
std::string failure_text(const std::string& url, DWORD code) {
  HMODULE module = code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST ? GetModuleHandleW(L"winhttp.dll") : nullptr;
  return url + ": " + error_text_from(module, code);
}

using R = Result<HttpResponse>;

R perform(const HttpRequest& request, Clock::time_point deadline) {
  auto fail = [&](DWORD code) { return R::failure(failure_text(request.url, code)); };
  // Every blocking step may take only what is left of the whole request's time.
  auto limit_next_step = [&](HINTERNET handle) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    int ms = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    return WinHttpSetTimeouts(handle, ms, ms, ms, ms) != FALSE;
  };

  auto wide_url = wide_from_utf8(request.url);
  if (!wide_url) return fail(ERROR_WINHTTP_INVALID_URL);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url->c_str(), 0, 0, &parts)) return fail(GetLastError());
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return fail(ERROR_WINHTTP_UNRECOGNIZED_SCHEME);
  std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";

  // No proxy: the relay talks to model runners on this machine or its network.
  Internet session(WinHttpOpen(L"", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.h) return fail(GetLastError());
  Internet connection(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
  if (!connection.h) return fail(GetLastError());
  Internet http(WinHttpOpenRequest(connection.h, request.post ? L"POST" : L"GET", path.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!http.h) return fail(GetLastError());
  // Redirects are followed (never from https to http), at most ten.
  DWORD max_redirects = 10;
  WinHttpSetOption(http.h, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &max_redirects, sizeof max_redirects);

  std::string header_text;
  for (const auto& header : request.headers) header_text += header + "\r\n";
  auto headers = wide_from_utf8(header_text);
  if (!headers) return fail(ERROR_INVALID_PARAMETER);
  if (!headers->empty() &&
      !WinHttpAddRequestHeaders(http.h, headers->c_str(), static_cast<DWORD>(-1), WINHTTP_ADDREQ_FLAG_ADD))
    return fail(GetLastError());

  DWORD body_size = static_cast<DWORD>(request.post ? request.body.size() : 0);
  if (!limit_next_step(http.h)) return fail(ERROR_WINHTTP_TIMEOUT);
  if (!WinHttpSendRequest(http.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                          request.post ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA, body_size,
                          body_size, 0))
    return fail(GetLastError());
  if (!limit_next_step(http.h)) return fail(ERROR_WINHTTP_TIMEOUT);
  if (!WinHttpReceiveResponse(http.h, nullptr)) return fail(GetLastError());

  HttpResponse response;
  DWORD status = 0, status_size = sizeof status;
  if (!WinHttpQueryHeaders(http.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                           &status, &status_size, WINHTTP_NO_HEADER_INDEX))
    return fail(GetLastError());
  response.status = static_cast<long>(status);
  if (status >= 400) return response;  // a failure's body is never returned: do not read it
  // WinHTTP hands back a redirect it would not follow (to another scheme, say) as the answer.
  if (status >= 300 && status < 400)
    return R::failure(request.url + ": redirect not followed (status " + std::to_string(status) + ")");

  for (;;) {
    if (!limit_next_step(http.h)) return fail(ERROR_WINHTTP_TIMEOUT);
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(http.h, &available)) return fail(GetLastError());
    if (available == 0) break;
    if (response.body.size() + available > request.max_body)
      return R::failure("response body of " + request.url + " exceeds " + std::to_string(request.max_body) + " bytes");
    size_t at = response.body.size();
    response.body.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(http.h, response.body.data() + at, available, &read)) return fail(GetLastError());
    response.body.resize(at + read);
  }
  return response;
}

}  // namespace

// WinHTTP limits each step, not the whole request, and not every WinHTTP honours its step limits
// (Wine's does not): the request runs on a thread of its own, which the caller stops waiting for at
// the deadline. That thread then ends at its own next step limit.
Result<HttpResponse> http_request(const HttpRequest& request) {
  struct Outcome {
    std::mutex lock;
    std::condition_variable done;
    std::optional<R> result;
  };
  auto deadline = Clock::now() + request.limit;
  auto outcome = std::make_shared<Outcome>();
  std::thread([outcome, request, deadline] {
    R result = perform(request, deadline);
    std::lock_guard guard(outcome->lock);
    outcome->result.emplace(std::move(result));
    outcome->done.notify_all();
  }).detach();
  std::unique_lock guard(outcome->lock);
  if (!outcome->done.wait_until(guard, deadline, [&] { return outcome->result.has_value(); }))
    return R::failure(failure_text(request.url, ERROR_WINHTTP_TIMEOUT));
  return std::move(*outcome->result);
}

}  // namespace talvo::platform
