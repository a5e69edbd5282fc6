// The program's twenty colours and its two font families.
#pragma once

#include "model/accent_colours.h" // MUTED, TEAL, ORANGE, RED, GREEN, BLUE, PURPLE, PINK, SAND

namespace tw {

inline constexpr const char* BG = "#0e1418";
inline constexpr const char* BG_DEEP = "#0a0f12";
inline constexpr const char* GLASS = "#152128";
inline constexpr const char* GLASS_HI = "#1b2a33";
inline constexpr const char* GLASS_LO = "#111b21";
inline constexpr const char* BORDER = "#22343d";
inline constexpr const char* BORDER_HI = "#2d4a54";
inline constexpr const char* TEXT = "#e9f3f4";
inline constexpr const char* TEXT_DIM = "#b6c7cb";
inline constexpr const char* GRAD_L = "#0f3b3f";
inline constexpr const char* GRAD_R = "#1b1220";

// Shades the controls use beyond the twenty.
inline constexpr const char* WHITE = "#ffffff";
inline constexpr const char* BLACK = "#000000";
inline constexpr const char* INK_ON_ACCENT = "#08181a"; // text on a teal or red button
inline constexpr const char* NOTE_INK = "#1b1206";      // titles and buttons on a sticky note
inline constexpr const char* POPUP_CARD = "#131c22";    // the popup's "why" card

inline constexpr const char* FS = "Segoe UI";
inline constexpr const char* FD = "Georgia";

} // namespace tw
