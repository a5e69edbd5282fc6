#pragma once

#include <QWidget>
#include <functional>
#include <thread>
#include <vector>

namespace tw {

// The top-level window; its close request goes to the App.
// Its size, and the least it may be made (before the screen's work area bounds them).
QSize main_window_size();
QSize main_window_minimum();

class MainWindow : public QWidget {
    Q_OBJECT
public:
    MainWindow();
    ~MainWindow() override;
    std::function<void()> close_requested;
    bool allow_close = false;
    // Runs fn once the window's first paint pass is over (work that can wait
    // until the user sees the window), in the order given.
    void after_first_paint(std::function<void()> fn);
    // End the process once the window's first paint pass is done: how start-up
    // time is measured (TOCKWELL_QUIT_AFTER_FIRST_PAINT=1).
    void quit_after_first_paint();
    // Sizes the window to its screen (app/window_fit) and, on X11 and Windows, makes
    // the native window and its backing store at that size: work that needs no data,
    // done while the data file loads. A second call does nothing.
    void fit();
    // Has the pages of the window's pixels faulted in on a thread of their own while
    // the pages are built: the first paint would otherwise take them one by one (920
    // pages for 1160 x 810). Joined as the window is shown. After fit().
    void make_pixels_resident();

protected:
    void closeEvent(QCloseEvent* e) override;
    // The window backdrop behind everything that lets it show.
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool fitted_ = false;
    std::thread pixels_;
    bool painted_ = false;
    std::vector<std::function<void()>> after_paint_;
};

} // namespace tw
