// The vector glass drawn straight onto a painter: rounded rectangles and the
// row-by-row glass_body that stands in where no rendered tile exists.
#pragma once

#include <QColor>
#include <QPainter>
#include <optional>
#include <string_view>

namespace tw {

// "#rrggbb" as a QColor; throws std::invalid_argument on a malformed text.
QColor qcolor(std::string_view colour);

// Where a pen must run so that a stroke `width` logical pixels wide, starting at
// logical `edge`, fills whole device pixels (device = logical x scale + offset).
struct CrispStroke {
    double centre; // logical coordinate of the pen's middle
    double width;  // logical pen width
};
CrispStroke crisp_stroke(double edge, double width, double scale, double offset = 0);

// The round_rect polygon (4 x (steps + 1) points) filled and/or outlined; an
// invalid QColor means none. An outline covers the pixels at and after each
// coordinate, like a canvas line, on whole device pixels at any scale.
void round_rect(QPainter& p, double x1, double y1, double x2, double y2, double r, const QColor& fill,
                const QColor& outline, double width = 1, int steps = 6);

void glass_body(QPainter& p, double x1, double y1, double x2, double y2, double r, std::string_view base,
                double gloss = 0.5, std::string_view rim = {});

} // namespace tw
