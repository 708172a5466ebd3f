#include "log_tail.h"

#include <fstream>
#include <iterator>

#include "text.h"

namespace talvo {

std::string read_tail(const std::filesystem::path& file, std::size_t budget) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::streamoff start = 0;
  if (in.seekg(0, std::ios::end)) {
    auto size = static_cast<std::streamoff>(in.tellg());
    if (size >= static_cast<std::streamoff>(budget)) start = size - static_cast<std::streamoff>(budget);
  }
  in.clear();
  if (!in.seekg(start)) {
    in.clear();
    in.seekg(0);
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!is_valid_utf8(bytes)) return {};
  return bytes;
}

std::string read_log_tail(const AppContext& app, const std::string& role, std::size_t budget) {
  auto path = log_path(app, role);
  if (!path) return {};
  return read_tail(*path, budget);
}

}  // namespace talvo
