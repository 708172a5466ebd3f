#include "window_rules.h"

#include <optional>

#include "app_origin.h"
#include "asset_table.h"
#include "links.h"
#include "page_assets.h"

namespace talvo::shell::windows {

Size scaled(Size logical, unsigned dpi) {
  if (dpi == 0) dpi = 96;
  return {static_cast<int>((static_cast<long long>(logical.width) * dpi + 48) / 96),
          static_cast<int>((static_cast<long long>(logical.height) * dpi + 48) / 96)};
}

namespace {
// The path of an app URI without its query or fragment: "/index.html".
std::string_view path_of(std::string_view uri) {
  std::string_view rest = uri.substr(kOrigin.size());
  const auto end = rest.find_first_of("?#");
  return end == std::string_view::npos ? rest : rest.substr(0, end);
}
}  // namespace

AssetAnswer answer_asset_request(std::string_view uri) {
  std::optional<std::string> body;
  std::string_view path;
  if (is_app_uri(uri)) {
    path = path_of(uri);
    body = read_asset(path.empty() ? "/" : path);
  }
  AssetAnswer answer;
  const char* type = "text/plain; charset=utf-8";
  if (body) {
    answer.status = 200;
    answer.reason = "OK";
    answer.body = std::move(*body);
    type = content_type_for(path);
  } else {
    answer.status = 404;
    answer.reason = "Not Found";
    answer.body = "not found";
  }
  answer.headers = {{"Content-Type", type}, {"Content-Security-Policy", std::string(content_security_policy())}};
  return answer;
}

std::string header_lines(const AssetAnswer& answer) {
  std::string lines;
  for (const auto& [name, value] : answer.headers) {
    if (!lines.empty()) lines += "\r\n";
    lines += name + ": " + value;
  }
  return lines;
}

bool opens_in_system(std::string_view uri) {
  // ShellExecute would also take a path, a share or a command line: the same rule as the Linux window.
  return is_openable_link(uri);
}

}  // namespace talvo::shell::windows
