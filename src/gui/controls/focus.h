// Keyboard use of the drawn controls: Tab reaches them, Space and Enter press them,
// and a TEAL ring in the look's own colours marks the one with focus.
#pragma once

#include <QRectF>
#include <QString>

class QFocusEvent;
class QKeyEvent;
class QPainter;
class QWidget;

namespace tw {

// Focus by Tab only, so a click on a control does not pull focus out of a text
// entry; name is what screen readers say.
void take_tab_focus(QWidget* w, const QString& name);
// Whether a control's focus should show: only when the keyboard brought it there.
// Focus that Qt hands to the first control when a window opens stays unmarked, so
// a window looks as drawn until someone presses Tab.
class FocusMark {
public:
    void focus_in(const QFocusEvent* e);
    void focus_out(const QFocusEvent* e);
    bool shown() const { return shown_; }

private:
    bool shown_ = false;
};

// Space, Enter or Return with no modifier but the keypad's.
bool presses(const QKeyEvent* e);
// The focus mark around a drawn body with that corner radius. Where the widget
// leaves room around the body (its glow margin) the ring stands outside it, set off
// by a line in the page colour behind, so it shows on a TEAL body too; otherwise
// it runs just inside the body's edge.
void draw_focus_ring(QPainter& p, const QRectF& body, double radius, const QRectF& room, const char* behind);

} // namespace tw
