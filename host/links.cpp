#include "links.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace talvo {

bool has_openable_scheme(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme;
  for (char c : uri.substr(0, colon)) {
    // A scheme is a letter, then letters, digits, "+", "-" or ".".
    auto byte = static_cast<unsigned char>(c);
    bool allowed = std::isalpha(byte) || (!scheme.empty() && (std::isdigit(byte) || c == '+' || c == '-' || c == '.'));
    if (!allowed) return false;
    scheme += static_cast<char>(std::tolower(byte));
  }
  return std::find(kOpenableLinkSchemes.begin(), kOpenableLinkSchemes.end(), scheme) != kOpenableLinkSchemes.end();
}

namespace {

bool is_hex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

int hex_value(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; }

// Only the characters a URI may hold, with every "%" starting an escape of two hex digits. A backslash,
// quote, space or control character is where a path or command line would slip into the shell's opener.
bool has_only_uri_characters(std::string_view uri) {
  static constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=";
  for (std::size_t i = 0; i < uri.size(); ++i) {
    const char c = uri[i];
    if (c == '%') {
      if (i + 2 >= uri.size() || !is_hex(uri[i + 1]) || !is_hex(uri[i + 2])) return false;
      i += 2;
    } else if (!std::isalnum(static_cast<unsigned char>(c)) && kMarks.find(c) == std::string_view::npos) {
      return false;
    }
  }
  return true;
}

std::string lower_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::tolower(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    }
  }
  return out;
}

// "//host..." with a host that is not empty, so the link cannot name a file or share relative to anything.
bool names_a_host(std::string_view rest) {
  if (rest.substr(0, 2) != "//") return false;
  std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  const auto at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  return !authority.empty() && authority.front() != ':';
}

// A mail client would attach a local file named in an "attach" or "attachment" header.
bool asks_for_attachment(std::string_view rest) {
  const auto query = rest.find('?');
  if (query == std::string_view::npos) return false;
  std::string_view fields = rest.substr(query + 1);
  while (true) {
    const auto end = fields.find('&');
    const std::string name = lower_decoded(fields.substr(0, fields.substr(0, end).find('=')));
    if (name == "attach" || name == "attachment") return true;
    if (end == std::string_view::npos) return false;
    fields.remove_prefix(end + 1);
  }
}

}  // namespace

bool is_openable_link(std::string_view uri) {
  if (!has_openable_scheme(uri) || !has_only_uri_characters(uri)) return false;
  const auto colon = uri.find(':');
  const std::string scheme = lower_decoded(uri.substr(0, colon));
  const std::string_view rest = uri.substr(colon + 1);
  if (scheme == "http" || scheme == "https") return names_a_host(rest);
  if (scheme == "mailto") return !asks_for_attachment(rest);
  return true;
}

}  // namespace talvo
