#pragma once
// The host's side of the page-host contract (docs/commands.md): the channels the page posts on and the
// functions the page offers the host, each named here once.

namespace talvo {

// Message handler of the command bridge: a command call in, its reply out.
inline constexpr const char* kCommandChannel = "talvoCommand";
// Message handler of the link opener: a new-window link's URL in, nothing out.
inline constexpr const char* kLinkChannel = "talvoOpenLink";

// The page function asked, with the names of the running roles, before the window closes while
// children run; it answers (a promise of) true to quit and end them, false to keep everything running.
inline constexpr const char* kAskQuitFunction = "__talvoAskQuit";

}  // namespace talvo
