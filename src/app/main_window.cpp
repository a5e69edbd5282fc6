#include "app/main_window.h"

#include "look/backdrop.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QCloseEvent>
#include <QPainter>

namespace tw {

MainWindow::MainWindow() = default;

void MainWindow::closeEvent(QCloseEvent* e) {
    if (allow_close) {
        e->accept();
        return;
    }
    e->ignore();
    if (close_requested)
        close_requested();
}

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!BACKDROP.paint_on(p, this))
        p.fillRect(rect(), qcolor(BG));
}

} // namespace tw
