// The accent colours that name categories and priorities. They belong to the
// alarm vocabulary, so they sit with it; look/palette.h shows them with the rest.
#pragma once

namespace tw {

inline constexpr const char* MUTED = "#7e939a";
inline constexpr const char* TEAL = "#25e0d7";
inline constexpr const char* ORANGE = "#ff9f2f";
inline constexpr const char* RED = "#ff5f5f";
inline constexpr const char* GREEN = "#34c759";
inline constexpr const char* BLUE = "#5aa9ff";
inline constexpr const char* PURPLE = "#a78bfa";
inline constexpr const char* PINK = "#ff77b7";
inline constexpr const char* SAND = "#e8c39e";

} // namespace tw
