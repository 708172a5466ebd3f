#include "hidden_passwords.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace talvo {

namespace {

// The option's name in lower case, without its dashes and without an "=value"; empty for a plain value.
std::string option_name(std::string_view arg) {
  const auto name_start = arg.find_first_not_of('-');
  if (name_start == 0 || name_start == std::string_view::npos) return {};
  arg = arg.substr(name_start);
  arg = arg.substr(0, arg.find('='));
  std::string name(arg);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name;
}

bool is_password_option(std::string_view arg) {
  std::string name = option_name(arg);
  return name.find("pass") != std::string::npos || name == "pwd";
}

// "scheme://user:password@host..." with the password hidden; other text as it is.
void hide_url_password(std::string& arg) {
  auto scheme_end = arg.find("://");
  if (scheme_end == std::string::npos) return;
  auto user_start = scheme_end + 3;
  auto authority_end = arg.find_first_of("/?#", user_start);
  auto at = arg.rfind('@', authority_end == std::string::npos ? std::string::npos : authority_end);
  if (at == std::string::npos || at < user_start) return;
  auto colon = arg.find(':', user_start);
  if (colon == std::string::npos || colon > at) return;
  arg.replace(colon + 1, at - colon - 1, kHiddenPassword);
}

// Every occurrence of `password` in `arg` hidden.
void hide_value(std::string& arg, std::string_view password) {
  if (password.empty()) return;
  for (auto at = arg.find(password); at != std::string::npos; at = arg.find(password, at + std::string_view(kHiddenPassword).size()))
    arg.replace(at, password.size(), kHiddenPassword);
}

}  // namespace

std::vector<std::string> with_passwords_hidden(std::vector<std::string> args, std::string_view password) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string& arg = args[i];
    hide_value(arg, password);
    if (is_password_option(arg)) {
      if (auto equals = arg.find('='); equals != std::string::npos)
        arg.replace(equals + 1, std::string::npos, kHiddenPassword);
      else if (i + 1 < args.size())
        args[++i] = kHiddenPassword;
      continue;
    }
    hide_url_password(arg);
  }
  return args;
}

}  // namespace talvo
