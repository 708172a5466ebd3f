// The log tail's UTF-8 handling: the validity check, the repair and the line and word splitting.
#include "fuzz_target.h"
#include "text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talvo;
  const std::string_view bytes = fuzz::text_of(data, size);
  const bool valid = is_valid_utf8(bytes);
  const std::string repaired = repair_utf8(bytes);
  fuzz::require(is_valid_utf8(repaired), "a repaired text is UTF-8");
  fuzz::require(valid == (repaired == bytes), "only invalid text changes in repair");
  // A tail cut anywhere is either valid or refused, never read past its end.
  for (std::size_t cut : {std::size_t{0}, size / 3, size / 2, size - (size > 0)}) is_valid_utf8(bytes.substr(cut));
  if (!valid) return 0;
  std::size_t line_bytes = 0;
  for (std::string_view line : split_lines(bytes)) {
    fuzz::require(line.find('\n') == std::string_view::npos, "no line feed in a line");
    line_bytes += line.size();
    const std::string_view trimmed = trim(line);
    fuzz::require(line.find(trimmed) != std::string_view::npos, "a trimmed line is part of the line");
    for (std::string_view word : split_words(line)) fuzz::require(!word.empty(), "no empty word");
  }
  fuzz::require(line_bytes <= size, "lines hold no more than the text");
  return 0;
}
