/*
 * Calculates the shape and colours of a rounded glass body as plain data, with y growing downward.
 * glass_body_shape builds one coloured row per unit of height, narrowing rows near both ends, and
 * then takes its outline from round_rect_points. All blending goes through the truncating Rgb mix,
 * and a malformed base colour throws before any row is made.
 */
#include "look/geometry.h"

#include "look/colour.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

std::vector<PointF> round_rect_points(double x1, double y1, double x2, double y2, double r, int steps) {
    steps = std::max(1, steps);
    // An inverted rectangle gives a negative half size; the outer max turns that into radius 0.
    r = std::max(0.0, std::min({r, (x2 - x1) / 2, (y2 - y1) / 2}));
    struct Corner {
        double cx, cy, start;
    };
    // With y downward, -90 degrees points up, so the walk starts on the top edge and each arc ends
    // where a straight side begins.
    const Corner corners[4] = {
        {x2 - r, y1 + r, -90}, {x2 - r, y2 - r, 0}, {x1 + r, y2 - r, 90}, {x1 + r, y1 + r, 180}};
    std::vector<PointF> pts;
    pts.reserve(static_cast<size_t>(4 * (steps + 1)));
    for (const auto& c : corners)
        for (int i = 0; i <= steps; ++i) {
            const double a = (c.start + 90.0 * i / steps) * std::numbers::pi / 180.0;
            pts.push_back({c.cx + r * std::cos(a), c.cy + r * std::sin(a)});
        }
    return pts;
}

double _capsule_inset(double dy, double r) {
    // With r = 10, row 0 is inset by 10 and row 2 by 10 - sqrt(100 - 64) = 4.
    if (dy < r)
        return r - std::sqrt(std::max(0.0, r * r - (r - dy) * (r - dy)));
    return 0;
}

BodyShape glass_body_shape(double x1, double y1, double x2, double y2, double r, std::string_view base,
                           double gloss, std::string_view rim) {
    const Rgb b = parse_colour(base);
    const Rgb white{255, 255, 255};
    const Rgb top = mix(b, white, 0.3);
    const Rgb bottom = mix(b, Rgb{0, 0, 0}, 0.34);
    BodyShape shape;
    const int h = static_cast<int>(std::nearbyint(y2 - y1)); // halves to even
    for (int i = 0; i < h; ++i) {
        // The max avoids dividing by zero for a single row; otherwise t runs from 0 to exactly 1.
        const double t = static_cast<double>(i) / std::max(1, h - 1);
        Rgb c = mix(top, bottom, t);
        if (t < 0.46) {
            // Squaring k makes the highlight fade out gradually, reaching zero at 0.46 without a
            // visible edge.
            const double k = 1 - t / 0.46;
            c = mix(c, white, gloss * k * k);
        } else if (t > 0.78) {
            c = mix(c, top, (t - 0.78) / 0.22 * 0.45);
        }
        const double inset = _capsule_inset(std::min(i, h - 1 - i), r);
        shape.rows.push_back({y1 + i, x1 + inset, x2 - inset, format_colour(c)});
    }
    shape.outline = round_rect_points(x1, y1, x2, y2, r);
    shape.outline_colour = rim.empty() ? format_colour(mix(b, white, 0.48)) : std::string(rim);
    return shape;
}

} // namespace tw
