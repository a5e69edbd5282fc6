/*
 * Puts an icon with a menu in the system tray and passes its clicks on to the Host. The
 * constructor tries _create at once and, failing that, from a timer. icon_ stays null until a tray
 * is available, so the methods that use it test it first. notify goes through post_to_ui, which
 * lets worker threads call it.
 */
#include "desktop/tray.h"

#include "host/brand.h"
#include "host/host.h"
#include "host/resources.h"
#include "host/ui_post.h"
#include "look/imaging.h"

#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>

namespace tw {

QImage tray_picture(const std::filesystem::path& ico) {
    QImageReader reader(QString::fromStdString(ico.string()));
    QImage img;
    // A count of 0, as from a missing file or a format that cannot count, still gets one read.
    for (int i = 0, n = std::max(1, reader.imageCount()); i < n; ++i) {
        // A reader that cannot jump may still read its first image, so a failed jump ends the loop
        // only from the second on.
        if (!reader.jumpToImage(i) && i > 0)
            break;
        QImage frame = reader.read();
        // A null image has width 0, so the first readable frame is taken; after that only a wider
        // one replaces it: widths 16, 48, 32 leave the 48.
        if (!frame.isNull() && frame.width() > img.width())
            img = frame;
    }
    if (img.isNull()) {
        img = QImage(64, 64, QImage::Format_RGBA8888);
        img.fill(QColor(37, 224, 215, 255));
    } else {
        // Premultiplied, so the filter treats every byte alike without dark fringes.
        img = imaging::resize_lanczos(img.convertToFormat(QImage::Format_ARGB32_Premultiplied), 64, 64)
                  .convertToFormat(QImage::Format_RGBA8888);
    }
    return img;
}

Tray::Tray(Host& app) : app_(app) {
    if (_create())
        return;
    // At logon the tray host may come up a little after the program: look for it
    // once a second for a while, then stop for good.
    retry_ = new QTimer(this);
    retry_->setInterval(RETRY_INTERVAL_MS);
    connect(retry_, &QTimer::timeout, this, [this] {
        // Success stops the timer early; otherwise 120 ticks of 1000 ms end the search after about
        // two minutes.
        if (_create() || ++retries_ >= RETRY_COUNT)
            retry_->stop();
    });
    retry_->start();
}

bool Tray::_create() {
    if (icon_ || !QSystemTrayIcon::isSystemTrayAvailable())
        return icon_ != nullptr;
    menu_ = new QMenu;
    auto* open = menu_->addAction("Open Tockwell");
    menu_->setDefaultAction(open);
    connect(open, &QAction::triggered, this, &Tray::_open);
    connect(menu_->addAction("New alarm"), &QAction::triggered, this, &Tray::_new);
    menu_->addSeparator();
    connect(menu_->addAction("Quit"), &QAction::triggered, this, &Tray::_quit);
    icon_ = new QSystemTrayIcon(QIcon(QPixmap::fromImage(tray_picture(resource_path("tockwell.ico")))), this);
    icon_->setToolTip(QString("%1 - running").arg(APP_NAME));
    icon_->setContextMenu(menu_);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            _open();
    });
    icon_->show();
    return true;
}

Tray::~Tray() {
    // setContextMenu takes no ownership and the menu has no parent, so it is freed here; the icon
    // is a child object and goes with the base class.
    delete menu_;
}

bool Tray::has_icon() const {
    return icon_ != nullptr;
}

bool Tray::shown() const {
    return icon_ && icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

QString close_to_tray_help() {
#if QT_CONFIG(systemtrayicon)
    if (QSystemTrayIcon::isSystemTrayAvailable())
        return "The \u2715 button hides to the tray instead of quitting, so alarms keep working.";
    return "This desktop shows no tray icons, so the \u2715 button quits Tockwell (it asks first) and "
           "alarms ring only while it runs.";
#else
    return "Tray support is unavailable in this build.";
#endif
}

void Tray::notify(const QString& message) {
    // icon_ is read only once the post runs, on the UI thread, where _create sets it.
    post_to_ui([this, message] {
        if (icon_)
            icon_->showMessage(APP_NAME, message);
    });
}

void Tray::stop() {
    // Without this a later tick could still bring up a new icon.
    if (retry_)
        retry_->stop();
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
