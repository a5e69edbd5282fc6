/*
 * Fills one screen with the alarm's title and a line telling where the popup is, in colours that
 * swap with the blink phase. The constructor, keep_top and a minimise all lead to take_screen,
 * which puts the window back over its screen. Clicks, keys and refused closes answer nothing here;
 * they end in wants_popup. Only the may_close callback lets a close through.
 */
#include "ringing/cover.h"

#include "host/brand.h"
#include "look/colour.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tw {

QScreen* alarm_screen(const QWidget* main_window) {
    // Null when the pointer's position lies on no screen, such as a gap between monitors.
    if (QScreen* s = QGuiApplication::screenAt(QCursor::pos()))
        return s;
    if (QWidget* active = QApplication::activeWindow(); active && active->screen())
        return active->screen();
    if (main_window && main_window->screen())
        return main_window->screen();
    return QGuiApplication::primaryScreen();
}

QString direction_to(const QRect& from, const QRect& to) {
    const QPoint d = to.center() - from.center();
    // The longer axis wins and a tie counts as horizontal: an offset of (300, -200) gives "to the
    // right", (300, -1080) gives "above".
    if (std::abs(d.x()) >= std::abs(d.y()))
        return d.x() < 0 ? "to the left" : "to the right";
    return d.y() < 0 ? "above" : "below";
}

AlarmCover::AlarmCover(QScreen* screen, QScreen* popup_screen, const QString& title, const std::string& pri,
                       std::function<bool()> may_close)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), screen_(screen), title_(title), pri_(pri),
      may_close_(std::move(may_close)) {
    // An accepted close destroys the cover, so a pointer kept to it must be able to go null.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("alarm_cover");
    setWindowTitle(QString("%1 - %2 - other screen").arg(APP_NAME, title_));
    // Without a popup screen the text simply reads "Answer it on the screen: MARK AS DONE...".
    const QString where =
        popup_screen ? " " + direction_to(screen->geometry(), popup_screen->geometry()) : "";
    pointer_ = "Answer it on the screen" + where + ": MARK AS DONE, or snooze.";
    take_screen();
}

void AlarmCover::take_screen() {
    // The QPointer goes null once the screen object is destroyed, as after unplugging a monitor.
    if (!screen_)
        return;
    setScreen(screen_);
    setGeometry(screen_->geometry());
    showFullScreen();
}

void AlarmCover::set_phase(bool on) {
    on_ = on;
    update();
}

void AlarmCover::keep_top() {
    // Full screen is asked for again only when it was lost; raising happens on every call.
    if (!(windowState() & Qt::WindowFullScreen) || isMinimized())
        take_screen();
    raise();
}

void AlarmCover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const std::string base = on_ ? std::string(BG_DEEP) : shade(pri_, 0.16);
    p.fillRect(rect(), qcolor(on_ ? pri_ : std::string(BG_DEEP)));
    // The 7-pixel inset leaves the first fill visible as a border.
    p.fillRect(rect().adjusted(7, 7, -7, -7), qcolor(base));
    const int x = 52;
    int y = height() / 3;
    p.setPen(qcolor(on_ ? pri_ : std::string(TEXT)));
    p.setFont(QFont(FS, 15, QFont::Bold));
    p.drawText(QRect(x, y - 60, width() - 2 * x, 40), Qt::AlignLeft | Qt::AlignVCenter, "TOCKWELL");
    p.setPen(qcolor(on_ ? std::string(TEXT) : shade(pri_, 1.3)));
    p.setFont(QFont(FD, 28));
    const QRect title_box(x, y, width() - 2 * x, height() / 3);
    QRect used;
    // used receives the wrapped title's real extent, so the pointer line sits 24 pixels below it
    // however many lines it takes.
    p.drawText(title_box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_, &used);
    p.setPen(qcolor(on_ ? pri_ : std::string(MUTED)));
    p.setFont(QFont(FS, 14, QFont::Bold));
    p.drawText(QRect(x, used.bottom() + 24, width() - 2 * x, 40), Qt::AlignLeft | Qt::AlignVCenter, pointer_);
}

void AlarmCover::closeEvent(QCloseEvent* e) {
    // An empty callback refuses the close too.
    if (may_close_ && may_close_()) {
        e->accept();
        return;
    }
    e->ignore();
    emit wants_popup();
}

void AlarmCover::keyPressEvent(QKeyEvent* e) {
    e->accept(); // nothing typed here closes or answers anything
    emit wants_popup();
}

void AlarmCover::mousePressEvent(QMouseEvent* e) {
    e->accept();
    emit wants_popup();
}

void AlarmCover::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Deferred until this state change has been handled; with this as context, the call is dropped
    // if the cover dies first.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        QTimer::singleShot(0, this, [this] { take_screen(); });
}

} // namespace tw
