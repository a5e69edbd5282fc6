// Keyboard use of the drawn controls: Tab reaches them, Space and Enter press them,
// and a TEAL ring in the look's own colours marks the one with focus.
#pragma once

#include <QObject>
#include <QRectF>
#include <QString>

class QKeyEvent;
class QPainter;
class QWidget;

namespace tw {

// Focus by Tab only, so a click on a control does not pull focus out of a text
// entry; name is what screen readers say.
void take_tab_focus(QWidget* w, const QString& name);

// Whether a control's focus should show: only when the keyboard brought it there.
// Focus that Qt hands to the first control when a window opens stays unmarked, so
// a window looks as drawn until someone presses Tab. It watches the control's focus
// events itself and repaints the control when the mark comes or goes.
class FocusMark : public QObject {
    Q_OBJECT
public:
    explicit FocusMark(QWidget* control);
    bool shown() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* control_;
    bool shown_ = false;
};

// Space, Enter or Return with no modifier but the keypad's.
bool presses(const QKeyEvent* e);
// The focus mark around a drawn body with that corner radius. Where the widget
// leaves room around the body (its glow margin) the ring stands outside it, set off
// by a line in the page colour behind, so it shows on a TEAL body too; otherwise
// it runs just inside the body's edge.
void draw_focus_ring(QPainter& p, const QRectF& body, double radius, const QRectF& room, const char* behind);

// Where a page rebuild should put the focus back: the control that had it, told
// apart by object name, accessible name and its place among controls that share
// both. Empty when focus is not inside within.
struct FocusSpot {
    QString object, name;
    int nth = -1;
    bool marked = false;
};
FocusSpot focus_spot(QWidget* within);
// Focuses the control in within that matches spot; false when none does.
bool restore_focus(QWidget* within, const FocusSpot& spot);

} // namespace tw
