// Colour texts ("#rrggbb") and the arithmetic the glass look is built from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tw {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// Reads "#rrggbb" (leading number signs stripped, either case). Throws
// std::invalid_argument for anything else.
Rgb parse_colour(std::string_view text);
// Always lower-case "#rrggbb"; channels are clamped to 0..255.
std::string format_colour(Rgb c);

// Per channel a + (b - a) * t, truncated toward zero.
std::string mix(std::string_view c1, std::string_view c2, double t);
Rgb mix(Rgb a, Rgb b, double t);
// Per channel value * factor, truncated, then clamped to 0..255.
std::string shade(std::string_view colour, double factor);

struct GradientStops {
    const char* key;
    const char* first;
    const char* second;
};

// The two glass gradient stops of the control colours that have their own.
inline constexpr std::array<GradientStops, 11> GRADIENTS{{
    {"#25e0d7", "#31f0e4", "#6a7bff"}, // TEAL
    {"#ff9f2f", "#ffc978", "#ff7a2f"}, // ORANGE
    {"#ff5f5f", "#ff8f96", "#e03a5f"}, // RED
    {"#34c759", "#7bf0a6", "#1fae6a"}, // GREEN
    {"#5aa9ff", "#7fc4ff", "#4a63ff"}, // BLUE
    {"#a78bfa", "#c9b3ff", "#7c4dff"}, // PURPLE
    {"#ff77b7", "#ffa3d2", "#ff4fa3"}, // PINK
    {"#152128", "#22303a", "#131d24"}, // GLASS
    {"#1b2a33", "#273945", "#141f27"}, // GLASS_HI
    {"#111b21", "#1b2731", "#0d161c"}, // GLASS_LO
    {"#3a4750", "#4a5964", "#28323a"}, // the switch's off track
}};

// Fills that never glow, in this order.
inline constexpr std::array<const char*, 5> NEUTRAL{"#152128", "#1b2a33", "#111b21", "#0f1c22", "#3a4750"};

// The table pair when the exact text is a key; otherwise stops computed from the
// colour (18 % toward white, 38 % toward black). Throws on a malformed colour.
std::pair<std::string, std::string> gradient_for(std::string_view colour);
bool is_neutral(std::string_view colour);

} // namespace tw
