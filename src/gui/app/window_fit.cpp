#include "app/window_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <utility>

namespace tw {

WindowFit fit_window(QSize wanted, QSize minimum, QRect work, QMargins frame) {
    const QSize room(std::max(1, work.width() - frame.left() - frame.right()),
                     std::max(1, work.height() - frame.top() - frame.bottom()));
    WindowFit fit;
    fit.minimum = minimum.boundedTo(room);
    fit.size = wanted.boundedTo(room).expandedTo(fit.minimum);
    const QSize outer = fit.size.grownBy(frame);
    fit.frame_pos = QPoint(work.x() + (work.width() - outer.width()) / 2,
                           work.y() + (work.height() - outer.height()) / 2);
    return fit;
}

namespace {

QMargins frame_of(QWidget* w) {
    if (QWindow* win = w->windowHandle()) {
        QMargins m = win->frameMargins();
        if (!m.isNull()) {
            // In logical pixels, rounded: above 100 % a device pixel may be missing.
            if (win->devicePixelRatio() > 1)
                m += QMargins(1, 1, 1, 1);
            return m;
        }
    }
    // Not framed yet: a title bar and thin borders, as most desktops draw them.
    const int title = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
    const int border = std::max(1, title / 4);
    return QMargins(border, title + border, border, border);
}

QRect work_area(QWidget* w) {
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

class Fitter final : public QObject {
public:
    Fitter(QWidget* w, QSize wanted, QSize minimum) : QObject(w), w_(w), wanted_(wanted), minimum_(minimum) {
        w->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Hide:
            // Hidden to the tray, not minimised: shown again, it comes back where it was.
            if (!e->spontaneous())
                hidden_at_ = w_->geometry().topLeft();
            break;
        case QEvent::Show:
            if (hidden_at_ && w_->windowHandle()) {
                // Asked for explicitly, as the inside's place: the window manager then
                // keeps it (a move to an unchanged place would ask nothing).
                w_->windowHandle()->setPosition(*std::exchange(hidden_at_, std::nullopt));
                break;
            }
            // Some window managers frame the window a moment after it maps, and
            // say so with no move or resize of its inside.
            for (int ms : {50, 250, 1000})
                QTimer::singleShot(ms, this, [this] {
                    if (w_->isVisible() && frame_known() && frame_of(w_) != frame_)
                        fit();
                });
            if (!watching_screen_ && w_->windowHandle()) {
                watching_screen_ = true;
                connect(w_->windowHandle(), &QWindow::screenChanged, this, &Fitter::watch_screen);
                watch_screen(w_->windowHandle()->screen());
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
            if (w_->isVisible() && (!fitted_ || frame_known()) && frame_of(w_) != frame_)
                fit();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A panel or tray that comes after the window (at login, say) shrinks the work
    // area: the window fits again whenever it no longer lies inside it.
    void watch_screen(QScreen* screen) {
        refit_if_outside();
        if (screen)
            connect(screen, &QScreen::availableGeometryChanged, this, &Fitter::refit_if_outside,
                    Qt::UniqueConnection);
    }
    void refit_if_outside() {
        if (w_->isVisible() && !work_area(w_).contains(w_->frameGeometry()))
            fit();
    }
    // Whether the window manager has told the frame yet (a hidden window's is not).
    bool frame_known() const { return w_->windowHandle() && !w_->windowHandle()->frameMargins().isNull(); }
    void fit() {
        const QRect work = work_area(w_);
        if (work.isEmpty())
            return;
        frame_ = frame_of(w_);
        // After the first time, the size the window has now (set by its owner) is
        // what is kept as far as it fits.
        const WindowFit f = fit_window(fitted_ ? w_->size() : wanted_, minimum_, work, frame_);
        fitted_ = true;
        w_->setMinimumSize(f.minimum);
        w_->resize(f.size);
        w_->move(f.frame_pos);
    }

    QWidget* w_;
    QSize wanted_, minimum_;
    QMargins frame_;
    bool watching_screen_ = false;
    bool fitted_ = false;
    std::optional<QPoint> hidden_at_;
};

} // namespace

void keep_fitted(QWidget* w, QSize wanted, QSize minimum) {
    // One fitter a window: the latest sizes replace the earlier.
    delete w->findChild<QObject*>("window_fitter", Qt::FindDirectChildrenOnly);
    (new Fitter(w, wanted, minimum))->setObjectName("window_fitter");
}

} // namespace tw
