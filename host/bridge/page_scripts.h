#pragma once
// The host's side of the page-host contract (docs/commands.md): the channels the page posts on, the
// functions the page offers the host, and every script the host puts into the page, each written here
// once and free of toolkit code. A shell only delivers strings: it injects these scripts, hands the
// texts they post to the host, runs the host's calls on the page and hands back their answers as text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvo {

// Message handler of the command bridge: a command call in, its reply out.
inline constexpr const char* kCommandChannel = "talvoCommand";
// Message handler of the link opener: a new-window link's URL in, nothing out.
inline constexpr const char* kLinkChannel = "talvoOpenLink";
// Where a host-to-page call's answer comes back, for a toolkit whose script calls cannot await a promise
// (WebView2): the call's number and its answer's text in, nothing out.
inline constexpr const char* kPageAnswerChannel = "talvoPageAnswer";

// The page function asked, with the names of the running roles, before the window closes while
// children run; it answers (a promise of) true to quit and end them, false to keep everything running.
inline constexpr const char* kAskQuitFunction = "__talvoAskQuit";

// How a toolkit lets an injected script post a text: a script expression of a function that takes a
// channel's name, at document start, and gives the function (text) => Promise<the reply's text, or null>.
// WebKit's script message handlers: the host's reply comes as the text of an error reply, so that the
// host never makes a JavaScript value of its own (see host/shell/page_bridge.cpp).
inline constexpr const char* kWebKitPost = R"JS((channel) => {
  const handler = window.webkit.messageHandlers[channel];
  return (text) => new Promise((resolve) => resolve(handler.postMessage(text))).then(() => null, (e) => e?.message ?? null);
})JS";

// WebView2's one message stream (window.chrome.webview): each text goes out as the JSON text
// {channel, id, text}; the host answers every one with the web message {channel, id, text} (text null for
// none), matched here by channel and number.
inline constexpr const char* kWebView2Post = R"JS((channel) => {
  const view = window.chrome.webview;
  const waiting = new Map();
  let last = 0;
  view.addEventListener('message', ({ data }) => {
    const resolve = data?.channel === channel ? waiting.get(data.id) : undefined;
    if (!resolve) return;
    waiting.delete(data.id);
    resolve(typeof data.text === 'string' ? data.text : null);
  });
  return (text) => new Promise((resolve) => {
    last += 1;
    waiting.set(last, resolve);
    view.postMessage(JSON.stringify({ channel, id: last, text }));
  });
})JS";

// Defines `__HOST__.core.invoke(name, args)`: posts the call on kCommandChannel through `post` (such as
// kWebKitPost) and resolves with the reply's value or rejects with its failure text.
std::string command_bridge_script(std::string_view post);

// Cancels a plain left click on a link that would open a new window (target "_blank", or control or
// shift held) with an openable scheme, and posts its URL on kLinkChannel instead.
std::string link_opener_script(std::string_view post);

// The host's calls on the page: bodies of async functions that a shell runs in the app's main frame,
// each answering text.

// Answers the type of the quit question function: a script that only reads, so a page whose thread is
// stuck never answers it.
std::string quit_probe_script();

// Asks the quit question about `roles`; answers the page's answer as JSON text.
std::string ask_quit_script(const std::vector<std::string>& roles);

// For WebView2, whose script calls do not await: runs `body` (one of the bodies above) and posts its
// answer, the text or null when it failed or answered anything else, on kPageAnswerChannel as
// {channel, id, text}.
std::string page_call_script(std::string_view body, std::uint64_t id);

// The page's answer to the quit question from the call's text: none unless it is a plain true or false.
std::optional<bool> quit_answer(const std::optional<std::string>& text);

}  // namespace talvo
