/*
 * Converts colour texts to integer channels and back, and derives blends, shades and gradient
 * stops from them. The text functions parse, calculate on Rgb and format again, so a malformed
 * colour throws out of whichever one was called. Intermediate channels may leave 0..255, since
 * only format_colour clamps them.
 */
#include "look/colour.h"

#include <algorithm>
#include <stdexcept>

namespace tw {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // A negative result marks a character that is not a hex digit; parse_colour turns it into an
    // exception.
    return -1;
}

int channel(double v) {
    return static_cast<int>(v); // truncation toward zero
}

} // namespace

Rgb parse_colour(std::string_view text) {
    std::string_view s = text;
    while (!s.empty() && s.front() == '#')
        s.remove_prefix(1);
    if (s.size() != 6)
        throw std::invalid_argument("not a colour: \"" + std::string(text) + "\"");
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = hex_digit(s[static_cast<size_t>(i)]);
        if (v[i] < 0)
            throw std::invalid_argument("not a colour: \"" + std::string(text) + "\"");
    }
    return {v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

std::string format_colour(Rgb c) {
    static const char digits[] = "0123456789abcdef";
    std::string out = "#000000";
    // The clamp also keeps the lookups below inside digits: an unclamped 300 would give index 18
    // for its high digit.
    const int ch[3] = {std::clamp(c.r, 0, 255), std::clamp(c.g, 0, 255), std::clamp(c.b, 0, 255)};
    for (int i = 0; i < 3; ++i) {
        out[static_cast<size_t>(1 + 2 * i)] = digits[ch[i] >> 4];
        out[static_cast<size_t>(2 + 2 * i)] = digits[ch[i] & 15];
    }
    return out;
}

Rgb mix(Rgb a, Rgb b, double t) {
    return {channel(a.r + (b.r - a.r) * t), channel(a.g + (b.g - a.g) * t), channel(a.b + (b.b - a.b) * t)};
}

std::string mix(std::string_view c1, std::string_view c2, double t) {
    return format_colour(mix(parse_colour(c1), parse_colour(c2), t));
}

std::string shade(std::string_view colour, double factor) {
    const Rgb c = parse_colour(colour);
    return format_colour({channel(c.r * factor), channel(c.g * factor), channel(c.b * factor)});
}

std::pair<std::string, std::string> gradient_for(std::string_view colour) {
    // The match is on exact text, so an upper-case spelling of a key misses the table and gets
    // computed stops.
    for (const auto& g : GRADIENTS)
        if (colour == g.key)
            return {g.first, g.second};
    // A channel of 101 becomes 128 in the first stop (101 + 154 * 0.18 = 128.72) and 62 in the
    // second (101 - 38.38 = 62.62).
    return {mix(colour, "#ffffff", 0.18), mix(colour, "#000000", 0.38)};
}

bool is_neutral(std::string_view colour) {
    return std::find(NEUTRAL.begin(), NEUTRAL.end(), colour) != NEUTRAL.end();
}

} // namespace tw
