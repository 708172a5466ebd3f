#pragma once
// The window's title and sizes, the same for every shell (in logical pixels, at 96 dots per inch).

namespace talvo {

inline constexpr const char* kWindowTitle = "TALVO Desktop";
inline constexpr int kWindowWidth = 1000;
inline constexpr int kWindowHeight = 780;
inline constexpr int kWindowMinWidth = 720;
inline constexpr int kWindowMinHeight = 560;

}  // namespace talvo
