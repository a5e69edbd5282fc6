#include "look/vector_glass.h"

#include "look/colour.h"
#include "look/geometry.h"

#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace tw {

namespace {

// Slack for device coordinates that land a rounding error short of a whole pixel.
constexpr double EDGE_SLACK = 1e-6;

// The painter's logical-to-device map when it only scales and moves, else none.
std::optional<QTransform> axis_aligned(const QPainter& p) {
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() <= 0 || t.m22() <= 0)
        return std::nullopt;
    return t;
}

} // namespace

QColor qcolor(std::string_view colour) {
    const Rgb c = parse_colour(colour);
    return QColor(c.r, c.g, c.b);
}

CrispStroke crisp_stroke(double edge, double width, double scale, double offset) {
    // A stroke of `width` logical pixels at `edge` covers [edge, edge + width], as
    // a one-pixel canvas line does. In device pixels that is a whole number of
    // pixels starting at the device pixel the edge falls in; the pen runs along
    // their middle so antialiasing has no half-covered pixel to blend.
    const int device_width = std::max(1, static_cast<int>(std::lround(width * scale)));
    const double first = std::floor(edge * scale + offset + EDGE_SLACK);
    return {(first + device_width / 2.0 - offset) / scale, device_width / scale};
}

void round_rect(QPainter& p, double x1, double y1, double x2, double y2, double r, const QColor& fill,
                const QColor& outline, double width, int steps) {
    const auto points = round_rect_points(x1, y1, x2, y2, r, steps);
    QPolygonF poly;
    poly.reserve(static_cast<qsizetype>(points.size()));
    double pen_width = width;
    const auto t = outline.isValid() ? axis_aligned(p) : std::nullopt;
    for (const auto& pt : points) {
        if (!t) {
            poly << QPointF(pt.x, pt.y);
            continue;
        }
        const CrispStroke sx = crisp_stroke(pt.x, width, t->m11(), t->dx());
        const CrispStroke sy = crisp_stroke(pt.y, width, t->m22(), t->dy());
        poly << QPointF(sx.centre, sy.centre);
        pen_width = sx.width;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    QPen pen(outline, pen_width);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(outline.isValid() ? pen : QPen(Qt::NoPen));
    p.drawPolygon(poly);
    p.restore();
}

void glass_body(QPainter& p, double x1, double y1, double x2, double y2, double r, std::string_view base,
                double gloss, std::string_view rim) {
    const BodyShape shape = glass_body_shape(x1, y1, x2, y2, r, base, gloss, rim);
    const auto t = axis_aligned(p);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const auto& row : shape.rows) {
        if (row.x2 <= row.x1)
            continue;
        double top = row.y, bottom = row.y + 1;
        if (t) {
            // Rows meet on whole device pixels, so neighbours never blend.
            const auto snap = [&](double y) {
                return (std::floor(y * t->m22() + t->dy() + EDGE_SLACK) - t->dy()) / t->m22();
            };
            top = snap(top);
            bottom = snap(bottom);
        }
        p.fillRect(QRectF(row.x1, top, row.x2 - row.x1, bottom - top), qcolor(row.colour));
    }
    p.restore();
    round_rect(p, x1, y1, x2, y2, r, QColor(), qcolor(shape.outline_colour), 1);
}

} // namespace tw
