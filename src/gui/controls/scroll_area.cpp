/*
 * Scrolls one child widget inside a canvas by moving it: the bar's value becomes the body's
 * negative y position. A canvas resize, a layout request of the body and a move of the bar all end
 * in layout_body, which measures the content, sets the bar's range, places the body and asks the
 * canvas to repaint. Wheel turns only change the bar's value and reach layout_body through its
 * valueChanged signal.
 */
#include "controls/scroll_area.h"

#include "look/backdrop.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QWheelEvent>

namespace tw {

ScrollCanvas::ScrollCanvas(ScrollArea* area) : QWidget(area), area_(area) {}

void ScrollCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The plain page colour fills in while no root is set, after the root has been destroyed, or
    // when no picture can be painted.
    if (!area_->app_root || !BACKDROP.paint_on(p, this))
        p.fillRect(rect(), qcolor(area_->bg));
}

void ScrollCanvas::resizeEvent(QResizeEvent*) {
    area_->layout_body();
}

ScrollArea::ScrollArea(QWidget* parent, std::string bg_)
    : QWidget(parent), bg(std::move(bg_)), canvas(new ScrollCanvas(this)),
      bar(new QScrollBar(Qt::Vertical, this)), body(new QWidget(canvas)) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(canvas, 1);
    lay->addWidget(bar);
    bar->setFixedWidth(S(9));
    bar->setStyleSheet(QString("QScrollBar:vertical { background: %1; border: 0; margin: 0; width: %4px; }"
                               "QScrollBar::handle:vertical { background: %2; min-height: 20px; }"
                               "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed "
                               "{ background: %3; }"
                               "QScrollBar::add-line, QScrollBar::sub-line { height: 0; border: 0; }"
                               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                           .arg(BG, GLASS, BORDER_HI)
                           .arg(S(9)));
    // The body is opaque in the page colour; the backdrop shows only where it ends.
    body->setAutoFillBackground(true);
    QPalette pal = body->palette();
    pal.setColor(QPalette::Window, qcolor(bg));
    body->setPalette(pal);
    // Qt sends LayoutRequest to the body itself, so only a filter on it tells the area that the
    // content changed size.
    body->installEventFilter(this);
    connect(bar, &QScrollBar::valueChanged, this, [this](int) { layout_body(); });
    layout_body();
}

void ScrollArea::layout_body() {
    // The body spans the view's width; the scroll region is exactly the content.
    const int w = canvas->width();
    int content = body->height();
    // Wrapping content gets its height from the width; a body without a layout keeps the height it
    // has.
    if (QLayout* l = body->layout())
        content = l->hasHeightForWidth() ? l->totalHeightForWidth(w) : l->totalSizeHint().height();
    const int view = canvas->height();
    const int range = std::max(0, content - view);
    // A shorter range can clamp the value and emit valueChanged, which would enter layout_body
    // again. The clamped value is read below anyway, so the signal is held back.
    bar->blockSignals(true);
    bar->setRange(0, range);
    bar->setPageStep(std::max(1, view));
    bar->setSingleStep(std::max(1, view / 10));
    bar->blockSignals(false);
    body->setGeometry(0, -bar->value(), w, std::max(content, 1));
    pin_backdrop();
    emit laid_out(range);
}

bool ScrollArea::eventFilter(QObject* o, QEvent* e) {
    if (o == body && e->type() == QEvent::LayoutRequest)
        layout_body();
    return QWidget::eventFilter(o, e);
}

void ScrollArea::paint_backdrop(QWidget* root) {
    app_root = root;
    pin_backdrop();
}

void ScrollArea::pin_backdrop() {
    // The canvas paints the window's picture at the window's origin, whatever the
    // scroll position: repainting it is all that pinning takes.
    if (app_root)
        canvas->update();
}

void ScrollArea::wheel(int delta) {
    if (body->height() <= canvas->height())
        return;
    // With a view 400 high, a delta of -300 gives 2 units and moves 80 pixels down; a delta of 60
    // gives 0 and moves nothing.
    const int units = static_cast<int>(-delta / 120.0); // truncated toward zero
    if (units == 0)
        return;
    bar->setValue(bar->value() + units * std::max(1, canvas->height() / 10));
}

void ScrollArea::wheelEvent(QWheelEvent* e) {
    wheel(e->angleDelta().y());
    e->accept();
}

} // namespace tw
