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

protected:
    void closeEvent(QCloseEvent* e) override;
    // The window backdrop behind everything that lets it show.
    void paintEvent(QPaintEvent* e) override;
};

} // namespace tw
