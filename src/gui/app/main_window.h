#pragma once

#include <QWidget>
#include <functional>
#include <vector>

namespace tw {

// The top-level window; its close request goes to the App.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();
    std::function<void()> close_requested;
    bool allow_close = false;
    // Runs fn once the window's first paint pass is over (work that can wait
    // until the user sees the window), in the order given.
    void after_first_paint(std::function<void()> fn);
    // End the process once the window's first paint pass is done: how start-up
    // time is measured (TOCKWELL_QUIT_AFTER_FIRST_PAINT=1).
    void quit_after_first_paint();

protected:
    void closeEvent(QCloseEvent* e) override;
    // The window backdrop behind everything that lets it show.
    void paintEvent(QPaintEvent* e) override;

private:
    bool painted_ = false;
    std::vector<std::function<void()>> after_paint_;
};

} // namespace tw
