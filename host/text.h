#pragma once
// Text helpers shared by the status readers, probes and commands.
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

// Lines cut at each line feed, a carriage return before it dropped; the last line counts without
// a line feed; a text ending in a line feed gives no empty line after it; no text, no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// Whether the bytes are valid UTF-8 as a whole.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string repair_utf8(std::string_view bytes);

// White space (Unicode White_Space) removed at both ends. Expects valid UTF-8.
std::string_view trim(std::string_view text);

// Words between runs of white space (Unicode White_Space). Expects valid UTF-8.
std::vector<std::string_view> split_words(std::string_view text);

}  // namespace talvo
