// TALVO Desktop: the window on the embedded page, the command bridge and the child registry.
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>

#include "app_id.h"
#include "app_run.h"
#include "build_profile.h"
#include "main_window.h"

int main(int argc, char** argv) {
  const talvo::ShellOptions options = talvo::parse_shell_options(argc, argv, talvo::profile::kAutomation);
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
  return talvo::run_app(options, talvo::shell::run_main_window);
}
