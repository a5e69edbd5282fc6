// Point geometry of the vector glass: true rounded rectangles and the row by row
// capsule of glass_body. Pure arithmetic; the drawing lives in look/vector_glass.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

struct PointF {
    double x = 0, y = 0;
};

// Four quarter-circles of steps segments each, clockwise on screen from the right end
// of the top edge: always 4 x (steps + 1) points. The radius is clamped to half the
// width and half the height, and never below 0.
std::vector<PointF> round_rect_points(double x1, double y1, double x2, double y2, double r, int steps = 6);

// Horizontal inset of a row dy rows from the nearer end row of a shape with corner radius r.
double _capsule_inset(double dy, double r);

// One pixel row of glass_body: a line from (x1, y) to (x2, y).
struct BodyRow {
    double y = 0, x1 = 0, x2 = 0;
    std::string colour;
};

struct BodyShape {
    std::vector<BodyRow> rows;
    std::vector<PointF> outline; // round_rect with the default 6 steps
    std::string outline_colour;
};

// Everything glass_body draws: a vertical gradient one row at a time, a specular band
// over the top 46 %, a rim light below 78 %, and the outline (rim, or base lightened).
BodyShape glass_body_shape(double x1, double y1, double x2, double y2, double r, std::string_view base,
                           double gloss = 0.5, std::string_view rim = {});

} // namespace tw
