// TALVO Desktop: the window on the embedded page, the command bridge and the child registry.
#include <gtk/gtk.h>

#include <charconv>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "answering_file_chooser.h"
#include "app_context.h"
#include "build_profile.h"
#include "log_bound.h"
#include "main_window.h"
#include "procs.h"

int main(int argc, char** argv) {
  talvo::shell::ShellOptions options;
  // Tests shorten the relay's POST limit to see a slow runner fail; honoured only under automation.
  constexpr std::string_view kRelayPostLimit = "--relay-post-limit-ms=";
  std::optional<long> relay_post_ms;
  // Tests read the notifications the host shows from this file; honoured only under automation.
  constexpr std::string_view kNotificationRecord = "--notification-record=";
  std::string notification_record;
  // Tests answer every file chooser with this path instead of a person; honoured only under automation.
  std::string file_chooser_answer;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (talvo::profile::kAutomation && arg == "--automation") options.automation = true;
    if (arg.starts_with(kNotificationRecord)) notification_record = arg.substr(kNotificationRecord.size());
    if (arg.starts_with(talvo::kFileChooserAnswerSwitch))
      file_chooser_answer = arg.substr(talvo::kFileChooserAnswerSwitch.size());
    if (arg.starts_with(kRelayPostLimit)) {
      long ms = 0;
      const auto digits = arg.substr(kRelayPostLimit.size());
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      if (error == std::errc{} && end == digits.data() + digits.size() && ms > 0) relay_post_ms = ms;
    }
  }
  if (!options.automation) {
    // WebKit opens a remote inspector for these variables; outside tests nothing may drive or inspect the
    // page that holds the wallet keys.
    g_unsetenv("WEBKIT_INSPECTOR_SERVER");
    g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  }
  g_set_prgname(talvo::kAppIdentifier);  // the window's class, so desktops match it to the app
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "talvo-desktop: cannot create the window: no display\n");
    return 1;
  }
  // GTK adopts the user's locale; numbers in logs and replies must keep the C format.
  std::setlocale(LC_NUMERIC, "C");
  talvo::AppContext app = talvo::AppContext::from_system();
  if (options.automation && relay_post_ms) app.limits.relay_post = std::chrono::milliseconds(*relay_post_ms);
  if (options.automation) {
    options.notification_record = notification_record;
    options.file_chooser_answer = file_chooser_answer;
  }
  talvo::Procs procs;
  // Children write their logs for as long as they run: the keeper holds each to its bound meanwhile.
  const auto logs = talvo::role_logs(app);
  talvo::LogKeeper log_keeper([&logs] { return logs; }, talvo::kChildLogBound, talvo::kLogCheckPace);
  return talvo::shell::run_main_window(app, procs, options);
}
