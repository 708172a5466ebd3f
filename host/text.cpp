/*
 * Cuts, trims, checks and repairs UTF-8 text on top of one decoder, decode_at, which reads the
 * character at a byte offset and reports length 0 where the bytes are malformed. The validity
 * check and the repair walk the text by those lengths; trimming and word splitting go through
 * white_space_at, which adds the Unicode test. Line splitting works on plain bytes, since a line
 * feed byte cannot occur inside a multi-byte character. The views handed back point into the
 * caller's buffer, which must outlive them; only the repair builds a new string.
 */
#include "text.h"

#include <algorithm>
#include <cstdint>

namespace talvo {

namespace {

struct Decoded {
  char32_t code;
  size_t length;  // 0: invalid sequence at this position
};

// Decodes one character; overlong forms, surrogates and values past U+10FFFF are invalid.
Decoded decode_at(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  // Reads without a bounds check, so i must be below s.size().
  uint8_t lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  size_t length;
  char32_t code;
  char32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return {0, 0};
  }
  // A sequence cut off by the end of the text is invalid; this also keeps the loop below inside
  // the view.
  if (i + length > s.size()) return {0, 0};
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // The minimum catches overlong forms: C0 80 passes the bit tests but decodes to 0, below 0x80.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {0, 0};
  return {code, length};
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Length of the white-space character at i, or 0.
size_t white_space_at(std::string_view s, size_t i) {
  auto d = decode_at(s, i);
  return d.length && is_white_space(d.code) ? d.length : 0;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto end = text.find('\n');
    auto line = text.substr(0, end);
    // Only a carriage return before a line feed goes: "a\r\nb\r" gives "a" and "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    auto d = decode_at(bytes, i);
    if (!d.length) return false;
    i += d.length;
  }
  return true;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    auto d = decode_at(bytes, i);
    if (d.length) {
      out.append(bytes.substr(i, d.length));
      i += d.length;
      continue;
    }
    // One mark covers the whole broken run: E2 82 41 becomes U+FFFD and then A.
    out.append("\xEF\xBF\xBD");
    // Skip the lead byte and the continuation bytes that belonged to it.
    ++i;
    while (i < bytes.size() && (static_cast<uint8_t>(bytes[i]) & 0xC0) == 0x80) ++i;
  }
  return out;
}

std::string_view trim(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t n = white_space_at(text, start);
    if (!n) break;
    start += n;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back to the first byte of the last character.
    size_t begin = end - 1;
    while (begin > start && (static_cast<uint8_t>(text[begin]) & 0xC0) == 0x80) --begin;
    // The character must end exactly at end; a white-space character followed by stray
    // continuation bytes stops the trim.
    if (white_space_at(text, begin) != end - begin) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

std::vector<std::string_view> split_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size()) {
      size_t n = white_space_at(text, i);
      if (!n) break;
      i += n;
    }
    size_t start = i;
    while (i < text.size() && !white_space_at(text, i)) i += std::max<size_t>(decode_at(text, i).length, 1);
    // Nothing is pushed when trailing white space ran to the end. The step of at least 1 above
    // keeps the loop moving over a malformed byte.
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

}  // namespace talvo
