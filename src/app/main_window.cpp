#include "app/main_window.h"

#include "look/backdrop.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QTimer>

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
    if (quit_after_first_paint) {
        quit_after_first_paint = false;
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
}

} // namespace tw
