/*
 * Decides when a drawn control shows its focus, paints that ring, and carries focus across a page
 * rebuild. FocusMark keeps one flag, driven by the reason of its control's focus events.
 * focus_spot reads that flag and must run while the old controls still exist; restore_focus then
 * walks the new ones in focus-chain order and picks a focus reason that sets their FocusMark the
 * same way.
 */
#include "controls/focus.h"

#include "look/palette.h"
#include "look/vector_glass.h"

#include <QApplication>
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

// The control is also the QObject parent: it deletes the mark with itself, and focus_spot finds
// the mark as its direct child.
FocusMark::FocusMark(QWidget* control) : QObject(control), control_(control) {
    control->installEventFilter(this);
}

bool FocusMark::shown() const {
    // shown_ outlives a switch to another window, so hasFocus() is what hides the ring meanwhile.
    return shown_ && control_->hasFocus();
}

bool FocusMark::eventFilter(QObject* o, QEvent* e) {
    if (o != control_)
        return false;
    if (e->type() == QEvent::FocusIn) {
        switch (static_cast<QFocusEvent*>(e)->reason()) {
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
        control_->update();
    } else if (e->type() == QEvent::FocusOut) {
        if (static_cast<QFocusEvent*>(e)->reason() != Qt::ActiveWindowFocusReason)
            shown_ = false;
        control_->update();
    }
    // False lets the event go on to the control, which still needs it.
    return false;
}

bool presses(const QKeyEvent* e) {
    // The keypad's Enter carries KeypadModifier, so that bit is dropped first; Ctrl+Enter still
    // fails the test.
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
    constexpr double outside = 5.0;
    // The outer ring's centre line lies 4 px out and its pen is 2 px wide, so it ends 5 px out;
    // one more pixel is kept for smoothing. A body thus needs 6 px free on every side, or it gets
    // the inner ring.
    if (room.contains(body.adjusted(-outside - 1, -outside - 1, outside + 1, outside + 1))) {
        ring(2.0, qcolor(behind));
        ring(4.0, qcolor(TEAL));
    } else {
        ring(-1.5, qcolor(TEAL));
    }
    p.restore();
}

namespace {

bool same_kind(const QWidget* w, const QString& object, const QString& name) {
    return w->objectName() == object && w->accessibleName() == name && (w->focusPolicy() & Qt::TabFocus);
}

// The controls in within in focus-chain order.
template <class Fn> void each_in_chain(QWidget* within, Fn fn) {
    QWidget* top = within->window();
    // The chain is a loop through the whole window, so the walk ends on coming back to top. fn
    // returns false to stop early.
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
        if (within->isAncestorOf(w) && !fn(w))
            return;
}

} // namespace

FocusSpot focus_spot(QWidget* within) {
    FocusSpot spot;
    QWidget* f = QApplication::focusWidget();
    if (!within || !f || !within->isAncestorOf(f))
        return spot;
    spot.object = f->objectName();
    spot.name = f->accessibleName();
    int n = 0;
    each_in_chain(within, [&](QWidget* w) {
        if (w == f) {
            spot.nth = n;
            return false;
        }
        // Counts the look-alikes ahead of f: with focus on the third of three equal buttons, nth
        // becomes 2.
        n += same_kind(w, spot.object, spot.name);
        return true;
    });
    // A control's own mark tells whether the keyboard brought focus there; a
    // text entry always shows its focus.
    const auto* mark = f->findChild<FocusMark*>(QString(), Qt::FindDirectChildrenOnly);
    spot.marked = !mark || mark->shown();
    return spot;
}

bool restore_focus(QWidget* within, const FocusSpot& spot) {
    if (!within || spot.nth < 0)
        return false;
    int n = 0;
    QWidget* found = nullptr;
    each_in_chain(within, [&](QWidget* w) {
        // n++ runs only for a control of the same kind, so n counts matches just as focus_spot
        // did.
        if (same_kind(w, spot.object, spot.name) && n++ == spot.nth) {
            found = w;
            return false;
        }
        return true;
    });
    // A control named for its place ("picked_day") whose name changed with the
    // rebuild: the first with that object name.
    if (!found && !spot.object.isEmpty())
        each_in_chain(within, [&](QWidget* w) {
            if (w->objectName() == spot.object && (w->focusPolicy() & Qt::TabFocus))
                found = w;
            return !found;
        });
    if (!found)
        return false;
    // FocusMark turns the ring on for the Tab reason and off for the other one.
    found->setFocus(spot.marked ? Qt::TabFocusReason : Qt::OtherFocusReason);
    return true;
}

} // namespace tw
