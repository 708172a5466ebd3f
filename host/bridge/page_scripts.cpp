/*
 * Builds the scripts that a shell injects into the page or runs on it, and reads the quit answer
 * back. Values from the host enter the scripts through JSON dumps, which quote and escape them as
 * script literals. The two injected scripts get their send function from the toolkit's post
 * expression, so their own logic is the same for each toolkit.
 */
#include "page_scripts.h"

#include <nlohmann/json.hpp>

#include "links.h"

namespace talvo {
namespace {

// `(post)(channel)` as the start of a script: the channel is bound before any page script runs.
std::string connect(std::string_view post, const char* channel) {
  return "(" + std::string(post) + ")(" + nlohmann::json(channel).dump() + ")";
}

}  // namespace

std::string command_bridge_script(std::string_view post) {
  // Omitted args are sent as an empty object. A null answer parses to null and so rejects with "no
  // answer from the host"; text that is not JSON is itself the rejection.
  return R"JS(
(() => {
  const send = )JS" + connect(post, kCommandChannel) + R"JS(;
  const invoke = async (name, args) => {
    const text = await send(JSON.stringify({ name, args: args ?? {} }));
    let reply;
    try {
      reply = JSON.parse(text);
    } catch {
      throw text;
    }
    if (reply?.ok === true) return reply.value;
    throw reply?.error ?? 'no answer from the host';
  };
  Object.defineProperty(window, '__HOST__', {
    value: Object.freeze({ core: Object.freeze({ invoke }) }),
  });
})();
)JS";
}

std::string link_opener_script(std::string_view post) {
  nlohmann::json schemes = nlohmann::json::array();
  // The colon is added because anchor.protocol includes it: a scheme https is compared as
  // "https:".
  for (auto scheme : kOpenableLinkSchemes) schemes.push_back(std::string(scheme) + ":");
  // The listener sits on window in the bubbling phase, so handlers on the page's own elements run
  // first and a click they cancelled is left alone.
  return R"JS(
(() => {
  const send = )JS" + connect(post, kLinkChannel) + R"JS(;
  const schemes = )JS" + schemes.dump() + R"JS(;
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!(anchor instanceof HTMLAnchorElement)) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    if (!schemes.includes(anchor.protocol)) return;
    event.preventDefault();
    send(anchor.href);
  });
})();
)JS";
}

// Built with += : GCC 12 misreads `std::string(...) + const char*` here as out of bounds (-Warray-bounds).
std::string quit_probe_script() {
  // typeof gives "undefined" for a missing function instead of throwing, so a live page answers
  // text either way.
  std::string script = "return typeof globalThis.";
  script += kAskQuitFunction;
  script += ';';
  return script;
}

// The roles are written into the script as a JSON array, which is also a script literal.
std::string ask_quit_script(const std::vector<std::string>& roles) {
  // Awaits before turning the answer into text: a promise of true becomes "true", the form
  // quit_answer reads.
  std::string script = "return JSON.stringify(await globalThis.";
  script += kAskQuitFunction;
  script += '(';
  script += nlohmann::json(roles).dump();
  script += "));";
  return script;
}

std::string page_call_script(std::string_view body, std::uint64_t id) {
  // The async wrapper turns a throw in the body into a rejection, which becomes null, so a failed
  // call still posts an answer under its id.
  return "(async () => {" + std::string(body) + "})().then((t) => (typeof t === 'string' ? t : null), () => null)"
         ".then((text) => window.chrome.webview.postMessage(JSON.stringify({ channel: " +
         nlohmann::json(kPageAnswerChannel).dump() + ", id: " + std::to_string(id) + ", text })));";
}

std::optional<bool> quit_answer(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which is not a boolean. So "true" gives
  // true, while "1" or broken text gives none.
  const auto value = nlohmann::json::parse(*text, nullptr, false);
  if (!value.is_boolean()) return std::nullopt;
  return value.get<bool>();
}

}  // namespace talvo
