/*
 * Shows an icon with a small menu in the system tray and turns clicks on it into calls on the App.
 * The constructor builds menu and icon together; on a desktop without a tray it returns early and
 * both pointers stay null, which notify, stop and the destructor allow for. Clicks arrive as Qt
 * signals, while notify hands its work to post_to_ui.
 */
#include "desktop/tray.h"

#include "app/app.h"
#include "app/resources.h"
#include "app/ui_post.h"

#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace tw {

namespace {
QIcon tray_image() {
    QImage img(QString::fromStdString(resource_path("tockwell.ico").string()));
    if (img.isNull()) {
        img = QImage(64, 64, QImage::Format_RGBA8888);
        img.fill(QColor(37, 224, 215, 255));
    } else {
        img = img.convertToFormat(QImage::Format_RGBA8888)
                  .scaled(64, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return QIcon(QPixmap::fromImage(img));
}
} // namespace

Tray::Tray(App& app) : app_(app) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Has no parent: a QMenu accepts only a widget as one, and setContextMenu does not take
    // ownership. The destructor therefore deletes it, while the icon is a child of this object and
    // goes with it.
    menu_ = new QMenu;
    auto* open = menu_->addAction("Open Tockwell");
    menu_->setDefaultAction(open);
    connect(open, &QAction::triggered, this, &Tray::_open);
    connect(menu_->addAction("New alarm"), &QAction::triggered, this, &Tray::_new);
    menu_->addSeparator();
    connect(menu_->addAction("Quit"), &QAction::triggered, this, &Tray::_quit);
    icon_ = new QSystemTrayIcon(tray_image(), this);
    icon_->setToolTip(QString("%1 - running").arg(APP_NAME));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Other reasons, such as the right click that brings up the menu, must not open the window
        // as well.
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            _open();
    });
    icon_->show();
}

Tray::~Tray() {
    delete menu_;
}

bool Tray::has_icon() const {
    return icon_ != nullptr;
}

void Tray::notify(const QString& message) {
    // The text is captured by value, so the caller's string may be gone by the time this runs.
    post_to_ui([this, message] {
        if (icon_)
            icon_->showMessage(APP_NAME, message);
    });
}

void Tray::stop() {
    if (icon_)
        icon_->hide();
}

void Tray::_open() {
    app_.show_window();
}

void Tray::_new() {
    app_.show_window();
    app_.open_form();
}

void Tray::_quit() {
    app_.really_quit();
}

} // namespace tw
