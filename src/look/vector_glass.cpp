/*
 * Paints rounded shapes with QPainter from computed geometry: corner points for round_rect,
 * coloured rows and an outline colour for glass_body. glass_body lays down its rows first and then
 * calls round_rect for the rim.
 */
#include "look/vector_glass.h"

#include "look/colour.h"
#include "look/geometry.h"

#include <QPolygonF>

namespace tw {

QColor qcolor(std::string_view colour) {
    const Rgb c = parse_colour(colour);
    return QColor(c.r, c.g, c.b);
}

void round_rect(QPainter& p, double x1, double y1, double x2, double y2, double r, const QColor& fill,
                const QColor& outline, double width, int steps) {
    QPolygonF poly;
    for (const auto& pt : round_rect_points(x1, y1, x2, y2, r, steps))
        poly << QPointF(pt.x, pt.y);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // An invalid QColor leaves that part out; glass_body passes QColor() as fill so that the rim
    // does not cover its rows.
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    p.setPen(outline.isValid() ? QPen(outline, width) : QPen(Qt::NoPen));
    p.drawPolygon(poly);
    p.restore();
}

void glass_body(QPainter& p, double x1, double y1, double x2, double y2, double r, std::string_view base,
                double gloss, std::string_view rim) {
    const BodyShape shape = glass_body_shape(x1, y1, x2, y2, r, base, gloss, rim);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Each row is a strip one unit high; a row without positive width is skipped.
    for (const auto& row : shape.rows)
        if (row.x2 > row.x1)
            p.fillRect(QRectF(row.x1, row.y, row.x2 - row.x1, 1), qcolor(row.colour));
    p.restore();
    round_rect(p, x1, y1, x2, y2, r, QColor(), qcolor(shape.outline_colour), 1);
}

} // namespace tw
