/*
 * One shared event filter paints the palette colour on each paint event of a registered widget.
 */
#include "controls/fill.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace tw {

namespace {

class BackgroundFill : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(o);
            QPainter p(w);
            p.fillRect(w->rect(), w->palette().color(w->backgroundRole()));
        }
        // False lets the widget go on to draw its own content over the fill.
        return false;
    }
};

BackgroundFill* filter() {
    static auto* f = new BackgroundFill; // lives as long as the program
    return f;
}

} // namespace

void fill_background(QWidget* w) {
    w->setAutoFillBackground(false);
    // Qt keeps a filter installed twice as one entry, so repeated calls still fill once.
    w->installEventFilter(filter());
}

void clear_background(QWidget* w) {
    w->removeEventFilter(filter());
}

} // namespace tw
