/*
 * Holds the keyboard behaviour the drawn controls share: a control registers for Tab, passes its
 * focus events to a FocusMark, and asks that mark while painting whether to call draw_focus_ring.
 */
#include "controls/focus.h"

#include "look/palette.h"
#include "look/vector_glass.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace tw {

void take_tab_focus(QWidget* w, const QString& name) {
    w->setFocusPolicy(Qt::TabFocus);
    w->setAccessibleName(name);
}

void FocusMark::focus_in(const QFocusEvent* e) {
    switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        shown_ = true;
        break;
    case Qt::ActiveWindowFocusReason:
        break; // back in the window: as it was
    default:
        shown_ = false;
    }
}

void FocusMark::focus_out(const QFocusEvent* e) {
    // Switching windows keeps the mark, so that focus_in finds it unchanged on return.
    if (e->reason() != Qt::ActiveWindowFocusReason)
        shown_ = false;
}

bool presses(const QKeyEvent* e) {
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    const int k = e->key();
    return mods == Qt::NoModifier && (k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter);
}

void draw_focus_ring(QPainter& p, const QRectF& body, double radius, const QRectF& room, const char* behind) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    auto ring = [&](double grow, const QColor& colour) {
        const double r = std::max(0.0, radius + grow);
        p.setPen(QPen(colour, 2.0));
        p.drawRoundedRect(body.adjusted(-grow, -grow, grow, grow), r, r);
    };
    // The TEAL ring's line is centred 4 px out and 2 px wide, so it reaches 5 px; the test asks
    // for one more. A 6 px margin just fits, a smaller one puts the ring inside.
    constexpr double outside = 5.0;
    if (room.contains(body.adjusted(-outside - 1, -outside - 1, outside + 1, outside + 1))) {
        ring(2.0, qcolor(behind));
        ring(4.0, qcolor(TEAL));
    } else {
        ring(-1.5, qcolor(TEAL));
    }
    p.restore();
}

} // namespace tw
