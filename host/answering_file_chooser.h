#pragma once
// Tests answer every file chooser with one path instead of a person: each shell takes the path from
// kFileChooserAnswerSwitch (honoured only under automation) and gives the commands this chooser instead
// of the system's.
#include <filesystem>
#include <string_view>
#include <utility>

#include "file_chooser.h"

namespace talvo {

inline constexpr std::string_view kFileChooserAnswerSwitch = "--file-chooser-answer=";

class AnsweringFileChooser final : public FileChooser {
 public:
  explicit AnsweringFileChooser(std::filesystem::path answer) : answer_(std::move(answer)) {}

  void show(const FileChoice&, Done done) override { done(answer_); }

 private:
  const std::filesystem::path answer_;
};

}  // namespace talvo
