#pragma once
// The fixed texts a command may answer in place of its usual value, each written once; the page reads
// them by the same texts (page/src/host/commands.js).

namespace talvo {

inline constexpr const char* kStartedAnswer = "started";  // the child was launched
inline constexpr const char* kRunningAnswer = "running";  // it already ran: nothing launched
inline constexpr const char* kStoppedAnswer = "stopped";
inline constexpr const char* kChooserCancelled = "cancelled";  // the user closed a file chooser without choosing

}  // namespace talvo
