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
}

void MainWindow::quit_after_first_paint() {
    qApp->installEventFilter(this);
}

bool MainWindow::eventFilter(QObject* o, QEvent* e) {
    // The first paint of anything in this window; the quit runs once that whole
    // paint pass is over.
    if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == this) {
        qApp->removeEventFilter(this);
        // exit, not quit: quit asks the windows to close, and this one refuses.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    return QWidget::eventFilter(o, e);
}

} // namespace tw
