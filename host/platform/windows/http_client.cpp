#include "platform/http_client.h"

#include <windows.h>
#include <winhttp.h>

#include <cctype>
#include <condition_variable>
#include <cwctype>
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

std::string lower_ascii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The scheme of an absolute URL in lower case ("" when there is none).
std::string scheme_of(const std::string& url) {
  auto colon = url.find("://");
  if (colon == std::string::npos) return {};
  return lower_ascii(url.substr(0, colon));
}

// `location` of a redirect read against the URL that answered it.
std::string resolve_location(const std::string& base, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  auto authority_end = base.find('/', base.find("://") + 3);
  std::string origin = base.substr(0, authority_end);
  if (location.starts_with("//")) return scheme_of(base) + ":" + location;
  if (location.starts_with("/")) return origin + location;
  std::string path = authority_end == std::string::npos ? "/" : base.substr(authority_end);
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// One request without following redirects; a redirect's target goes to `location`.
R send_once(const HttpRequest& request, Clock::time_point deadline, std::string& location) {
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

  DWORD access = request.through_proxy ? WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY;
  Internet session(WinHttpOpen(L"", access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session.h) return fail(GetLastError());
  Internet connection(WinHttpConnect(session.h, host.c_str(), parts.nPort, 0));
  if (!connection.h) return fail(GetLastError());
  Internet http(WinHttpOpenRequest(connection.h, request.post ? L"POST" : L"GET", path.c_str(), nullptr,
                                   WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!http.h) return fail(GetLastError());
  // Redirects are followed by perform, which checks their scheme first.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(http.h, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);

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
  if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
    DWORD size = 0;
    WinHttpQueryHeaders(http.h, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    std::wstring target(size / sizeof(wchar_t), L'\0');
    if (size && WinHttpQueryHeaders(http.h, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, target.data(),
                                    &size, WINHTTP_NO_HEADER_INDEX)) {
      target.resize(size / sizeof(wchar_t));
      location = utf8_from_wide(target);
      return response;
    }
  }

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

// "scheme://host:port" of a URL, the host in lower case and the port filled in; "" when it does not parse.
std::wstring origin_of(const std::string& url) {
  auto wide_url = wide_from_utf8(url);
  if (!wide_url) return {};
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide_url->c_str(), 0, 0, &parts)) return {};
  std::wstring origin(parts.lpszScheme, parts.dwSchemeLength);
  origin += L"://";
  origin.append(parts.lpszHostName, parts.dwHostNameLength);
  origin += L":" + std::to_wstring(parts.nPort);
  for (wchar_t& c : origin) c = static_cast<wchar_t>(towlower(c));
  return origin;
}

// Follows up to ten redirects, to http and https only; like curl, a 301, 302 or 303 turns a POST
// into a GET, and a move to another scheme, host or port drops the Authorization header (a runner's
// key is for that runner alone).
R perform(HttpRequest request, Clock::time_point deadline) {
  for (int hop = 0;; ++hop) {
    auto scheme = scheme_of(request.url);
    if (scheme != "http" && scheme != "https")
      return R::failure(request.url + ": Protocol \"" + scheme + "\" not supported");
    std::string location;
    R response = send_once(request, deadline, location);
    if (!response || location.empty()) return response;
    if (hop == 10) return R::failure(request.url + ": too many redirects");
    if (response->status != 307 && response->status != 308) {
      request.post = false;
      request.body.clear();
      std::erase_if(request.headers, [](const std::string& h) { return h.starts_with("Content-Type:"); });
    }
    std::string target = resolve_location(request.url, location);
    auto origin = origin_of(request.url);
    if (origin.empty() || origin != origin_of(target))
      std::erase_if(request.headers, [](const std::string& h) { return lower_ascii(h).starts_with("authorization:"); });
    request.url = std::move(target);
  }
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
