// While an alarm rings on one screen, every other screen is covered by one of
// these: full screen, blinking with the popup, pointing the user to it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QScreen;

namespace tw {

// The screen an alarm popup takes: the one with the pointer, else the active
// window's, else the main window's, else the primary screen.
QScreen* alarm_screen(const QWidget* main_window);

// Where the popup's screen lies, seen from another screen: "to the left", ...
QString direction_to(const QRect& from, const QRect& to);

class AlarmCover : public QWidget {
    Q_OBJECT
public:
    // title: the alarm's title as the popup shows it; pri: its priority colour.
    AlarmCover(QScreen* screen, QScreen* popup_screen, const QString& title, const std::string& pri,
               std::function<bool()> may_close);
    QScreen* covered() const { return screen_; }
    // Follows the popup's blink phase.
    void set_phase(bool on);
    void keep_top();
    QString pointer_text() const { return pointer_; }

signals:
    // A click or a key on the cover: the popup should come forward.
    void wants_popup();

protected:
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void take_screen();

    QPointer<QScreen> screen_;
    QString title_, pointer_;
    std::string pri_;
    bool on_ = true;
    std::function<bool()> may_close_;
};

} // namespace tw
