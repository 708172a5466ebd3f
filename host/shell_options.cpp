#include "shell_options.h"

#include <charconv>
#include <string_view>

#include "answering_file_chooser.h"

namespace talvo {

namespace {

// Tests read the notifications the host shows from this file.
constexpr std::string_view kNotificationRecord = "--notification-record=";
// Tests shorten the relay's POST limit to see a slow runner fail.
constexpr std::string_view kRelayPostLimit = "--relay-post-limit-ms=";

// A whole positive number of milliseconds; none for anything else.
std::optional<std::chrono::milliseconds> positive_ms(std::string_view digits) {
  long ms = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  if (error != std::errc{} || end != digits.data() + digits.size() || ms <= 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

}  // namespace

ShellOptions parse_shell_options(int argc, const char* const* argv, bool automation_allowed) {
  ShellOptions options;
  ShellOptions asked;  // the tests' switches, kept only under automation
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (automation_allowed && arg == "--automation") options.automation = true;
    // A program of the Windows GUI subsystem has no console: tests read its messages from standard error.
    if (arg == "--stderr-messages") options.stderr_messages = true;
    if (arg.starts_with(kNotificationRecord)) asked.notification_record = arg.substr(kNotificationRecord.size());
    if (arg.starts_with(kFileChooserAnswerSwitch)) asked.file_chooser_answer = arg.substr(kFileChooserAnswerSwitch.size());
    if (arg.starts_with(kRelayPostLimit)) asked.relay_post_limit = positive_ms(arg.substr(kRelayPostLimit.size()));
  }
  if (options.automation) {
    options.notification_record = asked.notification_record;
    options.file_chooser_answer = asked.file_chooser_answer;
    options.relay_post_limit = asked.relay_post_limit;
  }
  return options;
}

}  // namespace talvo
