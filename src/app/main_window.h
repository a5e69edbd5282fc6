#pragma once

#include <QWidget>
#include <functional>

namespace tw {

// The top-level window; its close request goes to the App.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();
    std::function<void()> close_requested;
    bool allow_close = false;
    // Quit once the window's first paint is done: how start-up time is measured
    // (TOCKWELL_QUIT_AFTER_FIRST_PAINT=1).
    void quit_after_first_paint();

protected:
    void closeEvent(QCloseEvent* e) override;
    // The window backdrop behind everything that lets it show.
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};

} // namespace tw
