// TALVO Desktop for Windows: the window on the embedded page (WebView2), the command bridge and the
// child registry.
#include "app_run.h"
#include "build_profile.h"
#include "main_window.h"

int main(int argc, char** argv) {
  const talvo::ShellOptions options = talvo::parse_shell_options(argc, argv, talvo::profile::kAutomation);
  return talvo::run_app(options, talvo::shell::windows::run_main_window);
}
