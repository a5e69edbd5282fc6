// The program's twenty colours and its two font families.
#pragma once

namespace tw {

// Colours are "#rrggbb" text, which Qt style sheets accept as it stands; Shell inserts them with
// QString::arg.
inline constexpr const char* BG = "#0e1418";
inline constexpr const char* BG_DEEP = "#0a0f12";
inline constexpr const char* GLASS = "#152128";
inline constexpr const char* GLASS_HI = "#1b2a33";
inline constexpr const char* GLASS_LO = "#111b21";
inline constexpr const char* BORDER = "#22343d";
inline constexpr const char* BORDER_HI = "#2d4a54";
inline constexpr const char* TEXT = "#e9f3f4";
inline constexpr const char* TEXT_DIM = "#b6c7cb";
inline constexpr const char* MUTED = "#7e939a";
inline constexpr const char* TEAL = "#25e0d7";
inline constexpr const char* ORANGE = "#ff9f2f";
inline constexpr const char* RED = "#ff5f5f";
inline constexpr const char* GREEN = "#34c759";
inline constexpr const char* BLUE = "#5aa9ff";
inline constexpr const char* PURPLE = "#a78bfa";
inline constexpr const char* PINK = "#ff77b7";
inline constexpr const char* SAND = "#e8c39e";
inline constexpr const char* GRAD_L = "#0f3b3f";
inline constexpr const char* GRAD_R = "#1b1220";

// These names are also the keys of the substitutions made in register_fonts. A family name spelled
// out by hand elsewhere would miss the bundled substitute once the two differ.
inline constexpr const char* FS = "Segoe UI";
inline constexpr const char* FD = "Georgia";

} // namespace tw
