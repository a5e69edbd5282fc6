#include "app/main_window.h"

#include "look/backdrop.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <utility>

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
    if (!painted_) {
        // The window paints first, then its children: the hooks run once the
        // whole pass is over.
        painted_ = true;
        QTimer::singleShot(0, this, [this] {
            for (auto& fn : std::exchange(after_paint_, {}))
                fn();
        });
    }
}

void MainWindow::after_first_paint(std::function<void()> fn) {
    if (painted_ && after_paint_.empty())
        QTimer::singleShot(0, this, std::move(fn));
    else
        after_paint_.push_back(std::move(fn));
}

void MainWindow::quit_after_first_paint() {
    // Ends the process at once: what is measured is the start, not the teardown
    // nor the work that waits for the first paint.
    after_first_paint([] {
        std::fflush(nullptr);
        std::_Exit(0);
    });
}

} // namespace tw
