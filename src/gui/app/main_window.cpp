#include "app/main_window.h"

#include "app/window_fit.h"
#include "look/backdrop.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace tw {

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() {
    if (pixels_.joinable())
        pixels_.join();
}

QSize main_window_size() {
    return QSize(S(1160), S(810));
}

QSize main_window_minimum() {
    return QSize(S(1040), S(710));
}

void MainWindow::fit() {
    if (fitted_)
        return;
    fitted_ = true;
    keep_fitted(this, main_window_size(), main_window_minimum());
    // X11 and Windows make a backing store's image as it is sized; Wayland's waits
    // for the first paint.
    const QString platform = QGuiApplication::platformName();
    if (platform != "xcb" && platform != "windows")
        return;
    (void)winId(); // the native window, and with it the backing store
    if (QBackingStore* store = backingStore())
        store->resize(size());
}

void MainWindow::make_pixels_resident() {
    QBackingStore* store = backingStore();
    QPaintDevice* device = store && store->size() == size() ? store->paintDevice() : nullptr;
    if (pixels_.joinable() || !device || device->devType() != QInternal::Image)
        return;
    const auto* image = static_cast<const QImage*>(device);
    // Read through constBits: bits() could detach the image from the store.
    auto* bits = const_cast<uchar*>(image->constBits());
    const auto bytes = static_cast<size_t>(image->sizeInBytes());
    // Nothing paints before the join, and each page is written with what it holds.
    try {
        pixels_ = std::thread([bits, bytes] {
            constexpr size_t PAGE = 4096;
            volatile uchar* p = bits;
            for (size_t i = 0; i < bytes; i += PAGE)
                p[i] = p[i];
        });
    } catch (const std::system_error&) {
        // the first paint takes the pages itself
    }
}

void MainWindow::showEvent(QShowEvent* e) {
    if (pixels_.joinable())
        pixels_.join();
    QWidget::showEvent(e);
}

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
