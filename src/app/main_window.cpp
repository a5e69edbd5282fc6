#include "app/main_window.h"

#include <QCloseEvent>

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

} // namespace tw
