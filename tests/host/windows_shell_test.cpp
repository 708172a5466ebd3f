// The Windows window's parts that need no web view: its size limits, the answers of the app's origin,
// which new-window links reach the system, the hand-off of web messages, the
// options the web view's environment is created with, and the file chooser's answers that need no person.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <nlohmann/json.hpp>

#include "answering_file_chooser.h"
#include "asset_table.h"
#include "commands/file_commands.h"
#include "environment_options.h"
#include "file_dialog_chooser.h"
#include "message_router.h"
#include "platform/paths.h"
#include "test_support.h"
#include "window_rules.h"

namespace talvo::shell::windows {
namespace {

using json = nlohmann::json;

// 96 dpi is the unscaled size, so at 120 the width is 720 * 120 / 96 = 900 and the height 560 *
// 120 / 96 = 700. A density of 0 is taken as 96 and does not give a window without size.
TEST(WindowsShell, SizesScaleWithTheScreensDensity) {
  const struct {
    unsigned dpi;
    Size least;
  } cases[] = {{96, {720, 560}}, {0, {720, 560}}, {120, {900, 700}}, {144, {1080, 840}}, {192, {1440, 1120}}};
  for (const auto& c : cases) {
    const Size least = scaled({kWindowMinWidth, kWindowMinHeight}, c.dpi);
    EXPECT_EQ(least.width, c.least.width) << c.dpi;
    EXPECT_EQ(least.height, c.least.height) << c.dpi;
  }
  EXPECT_LE(kWindowMinWidth, kWindowWidth);
  EXPECT_LE(kWindowMinHeight, kWindowHeight);
}

std::string header(const AssetAnswer& answer, const std::string& name) {
  for (const auto& [key, value] : answer.headers)
    if (key == name) return value;
  // A text no real header has, so that a missing header fails the comparison with a readable
  // message.
  return "(missing)";
}

// The query and fragment do not take part in finding the file, so "app.js?v=2#top" is app.js. The
// host must match exactly: "app.example" only begins like the app's own and gets 404. The policy
// header is checked on refusals as well as on files.
TEST(WindowsShell, TheOriginAnswersItsFilesAndNothingElseAlwaysUnderThePolicy) {
  const struct {
    const char* uri;
    int status;
    const char* type;
  } cases[] = {
      {"talvo-app://app/index.html", 200, "text/html; charset=utf-8"},
      {"talvo-app://app/app.js?v=2#top", 200, "text/javascript; charset=utf-8"},
      {"talvo-app://app/crypto-bundle.mjs", 200, "text/javascript; charset=utf-8"},
      {"talvo-app://app/logo.svg", 200, "image/svg+xml"},
      {"talvo-app://app/missing.js", 404, "text/plain; charset=utf-8"},
      {"talvo-app://app", 404, "text/plain; charset=utf-8"},
      {"talvo-app://app.example/index.html", 404, "text/plain; charset=utf-8"},  // another origin
      {"https://app/index.html", 404, "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const AssetAnswer answer = answer_asset_request(c.uri);
    EXPECT_EQ(answer.status, c.status) << c.uri;
    EXPECT_EQ(header(answer, "Content-Type"), c.type) << c.uri;
    EXPECT_EQ(header(answer, "Content-Security-Policy"), content_security_policy()) << c.uri;
    if (c.status == 404) {
      EXPECT_EQ(answer.body, "not found") << c.uri;
    }
  }
  // The files as they are (unpacked) and the headers as WebView2 reads them.
  const AssetAnswer page = answer_asset_request("talvo-app://app/index.html");
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  // Headers are joined by CR LF with none after the last, in the order the answer lists them.
  EXPECT_EQ(header_lines(page), "Content-Type: text/html; charset=utf-8\r\nContent-Security-Policy: " +
                                    std::string(content_security_policy()));
}

// The scheme is compared without regard to case. Anything outside the four is refused, including
// plain file paths and the app's own scheme, and so is a listed scheme when the link holds a space
// or a quote.
TEST(WindowsShell, OnlyPlainLinksOfTheFourSchemesReachTheSystem) {
  const struct {
    const char* uri;
    bool opens;
  } cases[] = {
      {"https://talvo.example/docs", true}, {"HTTP://talvo.example", true}, {"mailto:help@talvo.example", true},
      {"tel:+15550100", true},
      {"javascript:alert(1)", false}, {"file:///C:/Windows/System32/calc.exe", false},
      {"C:\\Windows\\System32\\calc.exe", false}, {"talvo-app://app/index.html", false},
      {"ms-settings:privacy", false}, {"https://x.example/a b", false},  // ShellExecute would split it
      {"https://x.example/\"-c", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(opens_in_system(c.uri), c.opens) << c.uri;
}

// The router's routes, recorded.
struct Routes {
  struct Reply : Responder {
    explicit Reply(Routes& routes) : routes(routes) {}
    void answer(const std::string&) override {}
    Routes& routes;
  };
  // The routes capture this object, so a Routes must be declared before its router and outlive it.
  MessageRoutes make() {
    return {
        .post = [this](std::string text) { posted.push_back(json::parse(text)); },
        .submit = [this](std::string_view message, std::unique_ptr<Responder> reply) {
          // Copied, because the view need not stay valid after the call returns.
          submitted.emplace_back(message);
          // The route owns the responder. Keeping it lets a test answer later, after receive has
          // returned, as a real command would.
          replies.push_back(std::move(reply));
        },
        .open_link = [this](const std::string& uri) { opened.push_back(uri); },
        .page_answer = [this](std::uint64_t id, std::optional<std::string> text) { answers.emplace_back(id, text); },
    };
  }
  std::vector<json> posted;
  std::vector<std::string> submitted;
  std::vector<std::unique_ptr<Responder>> replies;
  std::vector<std::string> opened;
  std::vector<std::pair<std::uint64_t, std::optional<std::string>>> answers;
};

constexpr const char* kApp = "talvo-app://app/index.html";

// The text may be a string, null or a number, so tests can send wrong types too. A command is JSON
// inside a JSON string, not a nested object.
std::string message(const char* channel, std::uint64_t id, json text) {
  return json{{"channel", channel}, {"id", id}, {"text", std::move(text)}}.dump();
}

// The command text reaches the broker unchanged. The responder remembers the channel and the
// number 7, so the reply can find the promise waiting on the page.
TEST(WindowsShell, ACommandGoesToTheBrokerAndItsReplyBackUnderItsNumber) {
  Routes routes;
  MessageRouter router(routes.make());
  router.receive(kApp, message("talvoCommand", 7, R"({"name":"node_status","args":{}})"));
  ASSERT_EQ(routes.submitted, std::vector<std::string>{R"({"name":"node_status","args":{}})"});
  routes.replies.front()->answer(R"({"ok":true,"value":1})");
  ASSERT_EQ(routes.posted.size(), 1u);
  EXPECT_EQ(routes.posted[0], (json{{"channel", "talvoCommand"}, {"id", 7}, {"text", R"({"ok":true,"value":1})"}}));
}

TEST(WindowsShell, AnotherOriginGetsNoCommandNoLinkAndNoAnswerThrough) {
  for (const char* source : {"https://evil.example/", "talvo-app://app.evil/", ""}) {
    Routes routes;
    MessageRouter router(routes.make());
    router.receive(source, message("talvoCommand", 1, R"({"name":"stop_node","args":{}})"));
    router.receive(source, message("talvoOpenLink", 2, "https://talvo.example"));
    router.receive(source, message("talvoPageAnswer", 3, "true"));
    EXPECT_TRUE(routes.submitted.empty()) << source;
    EXPECT_TRUE(routes.opened.empty()) << source;
    EXPECT_TRUE(routes.answers.empty()) << source;
    // Both waiting promises are settled: a refusal for the command, nothing for the link.
    ASSERT_EQ(routes.posted.size(), 2u) << source;
    EXPECT_EQ(routes.posted[0]["text"], "not allowed");
    EXPECT_TRUE(routes.posted[1]["text"].is_null());
  }
}

// The page waits on each request, so a refused link and a text that is no string are answered with
// null just like an opened one. Without that answer the promise would stay pending.
TEST(WindowsShell, ALinkIsCheckedAgainAndAlwaysAnswered) {
  Routes routes;
  MessageRouter router(routes.make());
  router.receive(kApp, message("talvoOpenLink", 1, "https://talvo.example/docs"));
  router.receive(kApp, message("talvoOpenLink", 2, "javascript:alert(1)"));
  router.receive(kApp, message("talvoOpenLink", 3, 42));
  EXPECT_EQ(routes.opened, std::vector<std::string>{"https://talvo.example/docs"});
  ASSERT_EQ(routes.posted.size(), 3u);
  for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(routes.posted[i], (json{{"channel", "talvoOpenLink"}, {"id", i + 1}, {"text", nullptr}}));
}

// A null text arrives as an empty optional, which keeps "no answer" apart from an empty string.
// The broken messages cover a missing, negative or quoted number, a missing text and an unknown
// channel; each must be dropped without a throw or a reply.
TEST(WindowsShell, PageAnswersReachTheirCallerAndBrokenMessagesNothing) {
  Routes routes;
  MessageRouter router(routes.make());
  router.receive(kApp, message("talvoPageAnswer", 4, "function"));
  router.receive(kApp, message("talvoPageAnswer", 5, nullptr));
  for (const char* broken : {"", "not json", "[]", R"({"channel":"talvoCommand","text":"{}"})",
                             R"({"channel":"talvoCommand","id":-1,"text":"{}"})", R"({"channel":"talvoCommand","id":"1","text":"{}"})",
                             R"({"channel":"talvoCommand","id":1})", R"({"channel":"other","id":1,"text":""})"})
    router.receive(kApp, broken);
  ASSERT_EQ(routes.answers.size(), 2u);
  EXPECT_EQ(routes.answers[0], std::make_pair(std::uint64_t{4}, std::optional<std::string>("function")));
  EXPECT_EQ(routes.answers[1], std::make_pair(std::uint64_t{5}, std::optional<std::string>()));
  EXPECT_TRUE(routes.submitted.empty());
  EXPECT_TRUE(routes.posted.empty());
  router.close();
  router.receive(kApp, message("talvoCommand", 9, R"({"name":"node_status","args":{}})"));
  EXPECT_TRUE(routes.submitted.empty()) << "a closing window hands nothing on";
}

// A text WebView2 would take over from the options, freed as it would free it.
std::wstring taken(LPWSTR text) {
  // The copy is taken before the text is freed. Null gets a text of its own, and CoTaskMemFree
  // accepts null.
  std::wstring copy = text ? text : L"(none)";
  CoTaskMemFree(text);
  return copy;
}

// Plays the part of the runtime: asks for interfaces, takes over the returned memory and gives its
// references back. The order of the releases is part of the test, since the options must live as
// long as one interface is held, and the registration must live on after them.
TEST(WindowsShell, TheEnvironmentRegistersTheAppsSchemeAsASecureOriginOfItsOwn) {
  ICoreWebView2EnvironmentOptions* options = make_environment_options();
  LPWSTR version = nullptr;
  ASSERT_EQ(options->get_TargetCompatibleBrowserVersion(&version), S_OK);
  EXPECT_EQ(taken(version), TALVO_WEBVIEW2_TARGET_VERSION);

  void* unknown = nullptr;
  // COM requires a refused QueryInterface to set the pointer to null, so both the code and the
  // pointer are checked.
  EXPECT_EQ(options->QueryInterface(IID_ICoreWebView2Settings, &unknown), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
  ICoreWebView2EnvironmentOptions4* schemes = nullptr;
  ASSERT_EQ(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4, reinterpret_cast<void**>(&schemes)), S_OK);
  // The runtime holds the options only through the interfaces it asked for.
  options->Release();

  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  ASSERT_EQ(schemes->GetCustomSchemeRegistrations(&count, &registrations), S_OK);
  ASSERT_EQ(count, 1u);
  ICoreWebView2CustomSchemeRegistration* scheme = registrations[0];
  // Frees only the array. The registration in it carries a reference of its own, which the caller
  // releases at the end.
  CoTaskMemFree(registrations);
  schemes->Release();

  LPWSTR name = nullptr;
  ASSERT_EQ(scheme->get_SchemeName(&name), S_OK);
  EXPECT_EQ(taken(name), L"talvo-app");
  BOOL secure = FALSE;
  BOOL authority = FALSE;
  EXPECT_EQ(scheme->get_TreatAsSecure(&secure), S_OK);
  EXPECT_EQ(scheme->get_HasAuthorityComponent(&authority), S_OK);
  EXPECT_TRUE(secure);
  EXPECT_TRUE(authority);
  UINT32 origin_count = 0;
  LPWSTR* origins = nullptr;
  ASSERT_EQ(scheme->GetAllowedOrigins(&origin_count, &origins), S_OK);
  ASSERT_EQ(origin_count, 1u);
  EXPECT_EQ(taken(origins[0]), L"talvo-app://app");
  // The origins came as separate allocations: the string was freed by taken, and the array holding
  // it is freed here.
  CoTaskMemFree(origins);
  // Release returns the references left, so 0 proves that the one held here was the last.
  EXPECT_EQ(scheme->Release(), 0u) << "the registration outlives the options by its own reference only";
}

// The switch's answer goes through the commands as a chosen file would: a Windows path, back in UTF-8.
TEST(WindowsShell, TheTestAnswerIsTheChosenFile) {
  test::TempDir dir;
  // The accented name has to survive the way from a wide Windows path to UTF-8 and back to the
  // same file.
  const auto file = dir.path / L"Exports \u00e9t\u00e9" / "history.csv";
  std::filesystem::create_directories(file.parent_path());
  AnsweringFileChooser chooser(file);
  EXPECT_EQ(choose_file(chooser, "Choose the miner program"), platform::path_to_utf8(file));
  const auto saved = save_file(chooser, "Save history", "talvo-history.csv", "a,b\r\n");
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, platform::path_to_utf8(file));
  // The CR LF must come back byte for byte, with no line end changed on the way.
  EXPECT_EQ(test::read_file(file), "a,b\r\n");
}

// A command waits on its own lane while the dialog is asked of the window's thread; closing the window
// answers it, and every later one, "cancelled".
TEST(WindowsShell, AChooserStillWaitingWhenTheWindowClosesIsCancelled) {
  constexpr UINT kAsked = WM_APP + 2;
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  // A message-only window: it has a queue to post to but is never shown.
  HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  FileDialogChooser chooser;
  chooser.set_window(window, kAsked);

  // choose_file blocks until it is answered, so it runs on a second thread while this one acts as
  // the window's.
  auto waiting = std::async(std::launch::async, [&] { return choose_file(chooser, "Choose the miner program"); });
  MSG message{};
  // Takes the request off the queue without calling run_pending, so the dialog stays unshown and
  // the command keeps waiting.
  ASSERT_GT(GetMessageW(&message, window, kAsked, kAsked), 0) << "the window is asked to show the dialog";
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
      << "answered without the user";
  chooser.close();
  EXPECT_EQ(waiting.get(), kChooserCancelled);
  chooser.run_pending();  // the request's message arriving late shows nothing

  auto later = std::async(std::launch::async, [&] { return save_file(chooser, "Save history", "a.csv", "x"); });
  const auto saved = later.get();
  // A cancelled choice is a successful result that holds the cancelled text, not an error.
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, kChooserCancelled);
  DestroyWindow(window);
  CoUninitialize();
}

// Closing the window while the dialog is open closes it from inside the dialog's own loop (as the window's
// WM_DESTROY would): the dialog returns, and the command's answer is none.
TEST(WindowsShell, ClosingTheWindowClosesAnOpenDialog) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "Wine shows the dialog on a display only (make test gives it Xvfb)";
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  HWND window = CreateWindowExW(0, L"STATIC", L"TALVO", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(window);
  // Static because a timer callback is a plain function pointer: its lambda can capture nothing
  // and reaches only static variables.
  static FileDialogChooser chooser;
  static HWND owner = window;
  static bool was_modal = false;
  chooser.set_window(window, WM_APP + 2);
  // The outer optional tells whether the callback ran at all, the inner one whether a path was
  // chosen. A cancelled dialog leaves the outer set and the inner empty.
  std::optional<std::optional<std::filesystem::path>> answer;
  chooser.show({FileChoice::Mode::save, "Save history", "talvo-history.csv"}, [&](auto path) { answer = path; });
  // Looks until the dialog is up: an open modal dialog holds its owner disabled.
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
    // Runs every 100 ms and does nothing until the owner is disabled. was_modal makes sure close
    // is called only once.
    if (was_modal || IsWindowEnabled(owner)) return;
    was_modal = true;
    chooser.close();
  });
  // Opens the dialog and does not return until it is closed. Meanwhile only the dialog's own
  // message loop runs on this thread, and it delivers the timer, so the timer must be set before
  // this call.
  chooser.run_pending();
  KillTimer(nullptr, timer);
  EXPECT_TRUE(was_modal) << "no dialog was open";
  ASSERT_TRUE(answer) << "not answered";
  EXPECT_EQ(*answer, std::nullopt);
  DestroyWindow(window);
  CoUninitialize();
}

}  // namespace
}  // namespace talvo::shell::windows
