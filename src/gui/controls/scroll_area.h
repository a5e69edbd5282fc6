// A vertically scrolling page area. The content goes into body; on the main window
// the backdrop is painted behind it, held still relative to the window while the
// content scrolls, and shows wherever the content does not cover the view.
#pragma once

#include "look/palette.h"

#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <string>

namespace tw {

class ScrollArea;

// The view the body scrolls in; paints the backdrop once the area has a root.
class ScrollCanvas : public QWidget {
    Q_OBJECT
public:
    explicit ScrollCanvas(ScrollArea* area);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    ScrollArea* area_;
};

class ScrollArea : public QWidget {
    Q_OBJECT
public:
    explicit ScrollArea(QWidget* parent = nullptr, std::string bg = BG);

    // Shows the window backdrop behind the content, lined up with root.
    void paint_backdrop(QWidget* root);
    // Keeps the backdrop lined up with the window (after moves, resizes, scrolls).
    void pin_backdrop();
    // Scrolls by int(-delta / 120) units of a tenth of the visible height, when
    // the content is taller than the view.
    void wheel(int delta);
    // The current scroll offset in pixels.
    int offset() const { return bar->value(); }

    std::string bg;
    ScrollCanvas* canvas;
    QScrollBar* bar;
    QWidget* body;
    QPointer<QWidget> app_root;

signals:
    // After every layout of the body, with the scroll range (0: nothing to scroll).
    void laid_out(int range);

protected:
    void wheelEvent(QWheelEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    friend class ScrollCanvas;
    void layout_body();
};

} // namespace tw
