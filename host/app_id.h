#pragma once
// The application's identifier: the name of its data folder, its desktop entry and its window class.
// At the bottom, so that the platform layer may name it.

namespace talvo {

inline constexpr const char* kAppIdentifier = "org.talvo.desktop";

}  // namespace talvo
