#pragma once
// A command's answer: a JSON value, or a failure text that reaches the page unchanged.
#include <nlohmann/json.hpp>
#include <string>

namespace talvo {

struct Reply {
  bool ok = true;
  nlohmann::json value;  // when ok
  std::string error;     // when !ok
};

}  // namespace talvo
