#include "host/foreground.h"

#include "desktop/foreground.h"
#include "platform/platform.h"

#include <QGuiApplication>
#include <QWidget>

#ifdef Q_OS_WIN
#include <QtGui/private/qguiapplication_p.h>
#endif

namespace tw {

namespace {

class QtSteps final : public ForegroundSteps {
public:
    explicit QtSteps(QWidget* w) : w_(w) {}

    void allow_activation() override {
#ifdef Q_OS_WIN
        // Without it Qt only asks SetForegroundWindow, which Windows refuses to a
        // program in the background (the tray's usual case); with it Qt attaches
        // to the foreground thread's input first, as Windows allows.
        using QWindowsApplication = QNativeInterface::Private::QWindowsApplication;
        if (auto* native = qGuiApp->nativeInterface<QWindowsApplication>())
            native->setWindowActivationBehavior(QWindowsApplication::AlwaysActivateWindow);
#endif
    }
    void raise_and_activate() override {
        w_->raise();
        w_->activateWindow();
    }
    bool is_foreground() override {
        return platform::is_foreground_window(native());
    }
    void flash_until_foreground() override {
        platform::flash_until_foreground(native());
    }

private:
    void* native() const {
        return reinterpret_cast<void*>(w_->winId());
    }
    QWidget* w_;
};

} // namespace

void bring_to_front(QWidget* window) {
    if (!window)
        return;
    QtSteps steps(window);
    bring_forward(steps);
}

} // namespace tw
