// TALVO Desktop: the window on the embedded page, the command bridge and the child registry.
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <string_view>

#include "app_context.h"
#include "main_window.h"
#include "procs.h"

int main(int argc, char** argv) {
  talvo::shell::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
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
  talvo::Procs procs;
  return talvo::shell::run_main_window(app, procs, options);
}
