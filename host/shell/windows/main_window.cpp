#include "main_window.h"

#include <windows.h>
#include <WebView2.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "answering_file_chooser.h"
#include "app_context.h"
#include "app_origin.h"
#include "bridge/call_broker.h"
#include "bridge/close_sequence.h"
#include "bridge/command_table.h"
#include "bridge/page_scripts.h"
#include "build_profile.h"
#include "com_handler.h"
#include "environment_options.h"
#include "file_dialog_chooser.h"
#include "message_router.h"
#include "platform/windows/win_text.h"
#include "procs.h"
#include "user_message.h"
#include "window_rules.h"

namespace talvo::shell::windows {
namespace {

using Microsoft::WRL::ComPtr;

constexpr const wchar_t* kWindowClass = L"TalvoDesktopWindow";
// Posted by the call broker's workers when answers are ready; drained on the window's thread.
constexpr UINT kAnswersReady = WM_APP + 1;
// Posted by the file chooser when a command asks for a file; its dialog is shown on the window's thread.
constexpr UINT kChooserAsked = WM_APP + 2;
constexpr UINT_PTR kProbeTimer = 1;
// How long closing waits for a command still running (a relay call may take minutes) before the
// process ends without it.
constexpr std::chrono::seconds kCloseGrace{3};
// Dev tools and the default context menu are for test profiles only (those that allow automation):
// nothing may inspect the page that holds the wallet keys in a release.
constexpr bool kDevTools = profile::kAutomation;

std::wstring wide(std::string_view text) { return platform::wide_from_utf8(text).value_or(L""); }
std::string narrow(LPCWSTR text) { return text ? platform::utf8_from_wide(text) : std::string(); }

// A text WebView2 hands out, freed with CoTaskMemFree.
std::string take_text(LPWSTR text) {
  std::string copy = narrow(text);
  CoTaskMemFree(text);
  return copy;
}

void open_in_system(const std::string& uri) {
  ShellExecuteW(nullptr, L"open", wide(uri).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Scripts run in the app's top frame only: WebView2 runs them in every frame it loads, and the page's
// policy allows none, but a frame must never get the bridge.
std::wstring app_script(const std::string& source) {
  return wide("if (window === window.top && location.href.startsWith(" + std::string("'") + std::string(kOrigin) +
              "/')) {" + source + "}");
}

struct Shell {
  Shell(AppContext& app, Procs& procs, const ShellOptions& options)
      : app(app),
        procs(procs),
        options(options),
        broker(command_table(), app, procs, [this] { PostMessageW(window, kAnswersReady, 0, 0); }),
        router(routes()),
        closing(hooks()) {
    if (!options.file_chooser_answer.empty()) answering_chooser.emplace(options.file_chooser_answer);
    app.file_chooser = answering_chooser ? static_cast<FileChooser*>(&*answering_chooser) : &file_chooser;
  }
  ~Shell() { app.file_chooser = nullptr; }

  MessageRoutes routes() {
    return {
        .post = [this](std::string json) { if (view) view->PostWebMessageAsJson(wide(json).c_str()); },
        .submit = [this](std::string_view message, std::unique_ptr<Responder> reply) {
          broker.submit(message, std::move(reply));
        },
        .open_link = open_in_system,
        .page_answer = [this](std::uint64_t id, std::optional<std::string> text) {
          closing.page_answered(id, std::move(text));
        },
    };
  }

  CloseHooks hooks() {
    return {
        .running_roles = [this] { return running_roles(this->procs); },
        // WebView2 cannot await a script's promise: the call posts its answer on kPageAnswerChannel.
        .run_on_page = [this](const std::string& body, std::uint64_t id) {
          if (view) view->ExecuteScript(wide(page_call_script(body, id)).c_str(), nullptr);
        },
        .start_timer = [this](std::chrono::milliseconds limit) {
          SetTimer(window, kProbeTimer, static_cast<UINT>(limit.count()), nullptr);
        },
        .stop_waiting = [this] { KillTimer(window, kProbeTimer); },
        .destroy_window = [this] { DestroyWindow(window); },
    };
  }

  // Ends the program with `text` told to the user and `status` as its exit status.
  void fail(const std::string& text, int status) {
    tell_user(text, options.stderr_messages);
    exit_status = status;
    if (window) DestroyWindow(window);
  }

  void fail(const char* what, HRESULT result, int status = 1) {
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return fail(missing_runtime_message(), kExitNoRuntime);
    fail("TALVO Desktop cannot " + std::string(what) + ": " + platform::error_text_from(nullptr, static_cast<DWORD>(result)),
         status);
  }

  void fit_view() {
    if (!controller) return;
    RECT bounds{};
    GetClientRect(window, &bounds);
    controller->put_Bounds(bounds);
  }

  HRESULT on_environment(HRESULT result, ICoreWebView2Environment* created);
  HRESULT on_controller(HRESULT result, ICoreWebView2Controller* created);
  void set_up_view();

  AppContext& app;
  Procs& procs;
  ShellOptions options;
  HWND window = nullptr;
  int exit_status = 0;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  FileDialogChooser file_chooser;
  std::optional<AnsweringFileChooser> answering_chooser;  // tests: answers instead of a person
  CallBroker broker;
  MessageRouter router;
  CloseSequence closing;
};

HRESULT Shell::on_environment(HRESULT result, ICoreWebView2Environment* created) {
  if (FAILED(result) || !created) {
    fail("start the web view", FAILED(result) ? result : E_FAIL);
    return S_OK;
  }
  environment = created;
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> done;
  done.Attach(make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [this](HRESULT result, ICoreWebView2Controller* created) { return on_controller(result, created); }));
  result = environment->CreateCoreWebView2Controller(window, done.Get());
  if (FAILED(result)) fail("create the web view", result);
  return S_OK;
}

HRESULT Shell::on_controller(HRESULT result, ICoreWebView2Controller* created) {
  if (FAILED(result) || !created) {
    fail("create the web view", FAILED(result) ? result : E_FAIL);
    return S_OK;
  }
  controller = created;
  controller->get_CoreWebView2(&view);
  if (!view) {
    fail("create the web view", E_FAIL);
    return S_OK;
  }
  set_up_view();
  fit_view();
  return S_OK;
}

void Shell::set_up_view() {
  ComPtr<ICoreWebView2Settings> settings;
  if (SUCCEEDED(view->get_Settings(&settings))) {
    settings->put_AreDevToolsEnabled(kDevTools);
    settings->put_AreDefaultContextMenusEnabled(kDevTools);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
  }
  view->AddScriptToExecuteOnDocumentCreated(app_script(command_bridge_script(kWebView2Post)).c_str(), nullptr);
  view->AddScriptToExecuteOnDocumentCreated(app_script(link_opener_script(kWebView2Post)).c_str(), nullptr);

  EventRegistrationToken token{};
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> on_message;
  on_message.Attach(make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR source = nullptr;
        LPWSTR message = nullptr;
        args->get_Source(&source);
        // A message that is not a string (the page's own code never posts one) reads as nothing.
        const bool text = SUCCEEDED(args->TryGetWebMessageAsString(&message));
        router.receive(take_text(source), text ? take_text(message) : std::string());
        return S_OK;
      }));
  view->add_WebMessageReceived(on_message.Get(), &token);

  // The app's files from the asset table, with the same headers as on every system.
  const std::wstring filter = wide(kOriginPattern);
  view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> on_resource;
  on_resource.Attach(make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        ComPtr<ICoreWebView2WebResourceRequest> request;
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Request(&request)) || FAILED(request->get_Uri(&uri))) return S_OK;
        const AssetAnswer answer = answer_asset_request(take_text(uri));
        ComPtr<IStream> body;
        body.Attach(SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()),
                                      static_cast<UINT>(answer.body.size())));
        ComPtr<ICoreWebView2WebResourceResponse> response;
        if (body && SUCCEEDED(environment->CreateWebResourceResponse(body.Get(), answer.status,
                                                                      wide(answer.reason).c_str(),
                                                                      wide(header_lines(answer)).c_str(), &response)))
          args->put_Response(response.Get());
        return S_OK;
      }));
  view->add_WebResourceRequested(on_resource.Get(), &token);

  // The window only ever shows the app: navigations elsewhere are refused.
  ComPtr<ICoreWebView2NavigationStartingEventHandler> on_navigation;
  on_navigation.Attach(make_handler<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Uri(&uri)) || !is_app_uri(take_text(uri))) args->put_Cancel(TRUE);
        return S_OK;
      }));
  view->add_NavigationStarting(on_navigation.Get(), &token);

  // New windows never open in the web view; an openable link goes to the system instead.
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> on_new_window;
  on_new_window.Attach(make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        LPWSTR uri = nullptr;
        args->put_Handled(TRUE);
        if (FAILED(args->get_Uri(&uri))) return S_OK;
        LPWSTR page = nullptr;
        const std::string source = SUCCEEDED(view->get_Source(&page)) ? take_text(page) : std::string();
        const std::string link = take_text(uri);
        if (is_app_uri(source) && opens_in_system(link)) open_in_system(link);
        return S_OK;
      }));
  view->add_NewWindowRequested(on_new_window.Get(), &token);

  // The page closes itself (window.close()): the window goes with it.
  ComPtr<ICoreWebView2WindowCloseRequestedEventHandler> on_close;
  on_close.Attach(make_handler<ICoreWebView2WindowCloseRequestedEventHandler>(
      IID_ICoreWebView2WindowCloseRequestedEventHandler, [this](ICoreWebView2*, IUnknown*) {
        DestroyWindow(window);
        return S_OK;
      }));
  view->add_WindowCloseRequested(on_close.Get(), &token);

  view->Navigate(wide(kStartPage).c_str());
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* shell = reinterpret_cast<Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!shell) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_GETMINMAXINFO: {
      const Size least = scaled({kWindowMinWidth, kWindowMinHeight}, GetDpiForWindow(window));
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize = {least.width, least.height};
      return 0;
    }
    case WM_SIZE:
      shell->fit_view();
      return 0;
    case kAnswersReady:
      shell->broker.drain();
      return 0;
    case kChooserAsked:
      shell->file_chooser.run_pending();
      return 0;
    case WM_TIMER:
      if (wparam != kProbeTimer) break;
      KillTimer(window, kProbeTimer);
      shell->closing.time_up();
      return 0;
    case WM_CLOSE:
      // The close button asks the page first while children run.
      if (shell->closing.close_requested()) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Closing the window ends every child, in role order; a call waiting for the user answers "cancelled".
      shell->file_chooser.close();
      shell->router.close();
      shell->broker.close();
      end_all_children(shell->procs);
      if (shell->controller) shell->controller->Close();
      PostQuitMessage(shell->exit_status);
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int run_main_window(AppContext& app, Procs& procs, const ShellOptions& options) {
  // Without the runtime nothing can be shown: say so before any window opens.
  LPWSTR version = nullptr;
  const HRESULT found = GetAvailableCoreWebView2BrowserVersionString(nullptr, &version);
  const bool runtime = SUCCEEDED(found) && version && *version;
  CoTaskMemFree(version);
  if (!runtime) {
    tell_user(missing_runtime_message(), options.stderr_messages);
    return kExitNoRuntime;
  }
  auto dir = data_subdir(app, "webview");
  if (!dir) {
    tell_user("TALVO Desktop cannot find its data folder: " + dir.error(), options.stderr_messages);
    return 1;
  }
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    tell_user("TALVO Desktop cannot start: COM is not available.", options.stderr_messages);
    return 1;
  }

  Shell shell(app, procs, options);
  WNDCLASSEXW type{};
  type.cbSize = sizeof(type);
  type.lpfnWndProc = window_proc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  type.hIcon = LoadIconW(type.hInstance, MAKEINTRESOURCEW(1));
  type.lpszClassName = kWindowClass;
  RegisterClassExW(&type);
  // Created hidden at the system's DPI, then sized for the DPI of the screen it is on.
  shell.window = CreateWindowExW(0, kWindowClass, wide(kWindowTitle).c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                 CW_USEDEFAULT, kWindowWidth, kWindowHeight, nullptr, nullptr, type.hInstance, nullptr);
  if (!shell.window) {
    tell_user("TALVO Desktop cannot create its window.", options.stderr_messages);
    return 1;
  }
  SetWindowLongPtrW(shell.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&shell));
  shell.file_chooser.set_window(shell.window, kChooserAsked);
  const Size size = scaled({kWindowWidth, kWindowHeight}, GetDpiForWindow(shell.window));
  SetWindowPos(shell.window, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
  ShowWindow(shell.window, SW_SHOWDEFAULT);

  // Website data (local storage holds the wallet keystore) lives in the application's data folder,
  // beside the logs.
  ComPtr<ICoreWebView2EnvironmentOptions> environment_options;
  environment_options.Attach(make_environment_options());
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> created;
  created.Attach(make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [&shell](HRESULT result, ICoreWebView2Environment* environment) {
        return shell.on_environment(result, environment);
      }));
  const HRESULT started = CreateCoreWebView2EnvironmentWithOptions(
      nullptr, dir->wstring().c_str(), environment_options.Get(), created.Get());
  if (FAILED(started)) shell.fail("start the web view", started);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  const int status = shell.exit_status;
  shell.view.Reset();
  shell.controller.Reset();
  shell.environment.Reset();
  // The children are already ended; a command still running must not hold the exit, nor outlive the
  // state it works on.
  if (!shell.broker.join(kCloseGrace)) std::_Exit(status);
  return status;
}

}  // namespace talvo::shell::windows
