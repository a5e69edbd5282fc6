/*
 * Shows one alarm as a window that stays until the user marks it done or snoozes it. The
 * constructor builds the window, starts the sound and sets timers for blinking, lifting and the
 * waiting time. _done and _snooze write the outcome to the stored alarm and end in _close. Until
 * then, attempts to close or minimise the window are turned back, unless the application is
 * quitting. A test ring takes the same path but stores nothing.
 */
#include "ringing/alarm_popup.h"

#include "app/app.h"
#include "look/palette.h"
#include "model/rules.h"
#include "pages/text_format.h"
#include "ringing/ringer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tw {

namespace {
// Titles and details are free text, so the format is fixed to plain and any markup in them is
// shown as typed.
QLabel* plain(const QString& text, QWidget* parent, const QString& style) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}
} // namespace

// Only the id and title are kept from alarm; later changes go through record(). The app is held by
// reference and must outlive the popup.
AlarmPopup::AlarmPopup(App& app, const Json& alarm, bool test_ring)
    : QWidget(nullptr, Qt::Window), app_(app), id_(text_or(alarm, "id")), title_(text_or(alarm, "title")),
      test_ring_(test_ring), fired_at(app.current()) {
    // Deletes the window when closeEvent accepts a close; _close hides it and arranges the
    // deletion itself.
    setAttribute(Qt::WA_DeleteOnClose);
    const Priority& pri = priority_or(text_or(alarm, "priority"), "High");
    pri_ = QString::fromUtf8(pri.colour.data(), static_cast<int>(pri.colour.size()));
    QString shown_title = title_.empty() ? QString("Reminder") : QString::fromStdString(title_);
    setWindowTitle(QString("%1 - %2").arg(APP_NAME, shown_title));
    setAutoFillBackground(true);
    setStyleSheet(QString("background:%1; color:%2;").arg(BG_DEEP, TEXT));

    auto* outer = new QVBoxLayout(this);
    inner = new QWidget(this);
    outer->addWidget(inner);
    auto* lay = new QVBoxLayout(inner);
    // An alarm without a usable time shows the current time instead.
    auto when = alarm_dt(alarm).value_or(app.current());
    lay->addWidget(
        plain("TOCKWELL", inner, QString("color:%1; font-weight:bold; font-size:15pt;").arg(pri_)));
    lay->addWidget(plain(QString::fromStdString(clock_text(when)), inner, "font-size:52pt;"));
    lay->addWidget(plain(QString::fromStdString(long_date(when)), inner, QString("color:%1;").arg(TEXT_DIM)));
    lay->addWidget(plain(shown_title, inner, "font-size:28pt;"));
    auto details = text_or(alarm, "details");
    lay->addWidget(plain("WHY THIS ALARM WAS SET", inner, QString("color:%1; font-weight:bold;").arg(pri_)));
    lay->addWidget(
        plain(details.empty() ? QString("(no extra details added)") : QString::fromStdString(details), inner,
              "font-size:13pt;"));
    pending_lbl = plain({}, inner, QString("color:%1;").arg(MUTED));
    lay->addWidget(pending_lbl);
    lay->addWidget(plain("Note before closing (optional)", inner, QString("color:%1;").arg(MUTED)));
    note_ = new QLineEdit(inner);
    lay->addWidget(note_);

    auto* actions = new QHBoxLayout;
    auto* done = new QPushButton("\u2713   MARK AS DONE", inner);
    connect(done, &QPushButton::clicked, this, &AlarmPopup::_done);
    actions->addWidget(done);
    if (flag_of(alarm, "snooze_on", true)) {
        int m = static_cast<int>(int_of(alarm, "snooze_min").value_or(5));
        // Offers the alarm's own interval and a fixed 15 minutes; with no snooze_min set, that is
        // 5 and 15.
        for (int minutes : {m, 15}) {
            auto* b = new QPushButton(QString("Snooze %1 min").arg(minutes), inner);
            connect(b, &QPushButton::clicked, this, [this, minutes] { _snooze(minutes); });
            actions->addWidget(b);
        }
    }
    actions->addStretch(1);
    auto* mute = new QPushButton("Silence sound", inner);
    // Silencing stops only the sound: the alarm stays pending and the window open.
    connect(mute, &QPushButton::clicked, this, [this, mute] {
        _silence();
        mute->setText("Sound silenced");
    });
    actions->addWidget(mute);
    lay->addLayout(actions);
    warn_lbl = plain("This window will not close until you confirm the task.", inner,
                     QString("color:%1; font-weight:bold;").arg(pri_));
    lay->addWidget(warn_lbl);
    lay->addStretch(1);

    // Set before the window is shown, because changing window flags hides a widget that is already
    // visible.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    const Json& s = app.store().settings();
    if (flag_of(s, "fullscreen", true)) {
        showFullScreen();
    } else {
        setGeometry(80, 50, 1000, 680);
        show();
    }
    raise();
    activateWindow();
    RINGER.start(text_or(alarm, "sound", "Siren"), flag_of(s, "force_volume", true));

    // The timers are children of the popup, so they end with it.
    auto* blink = new QTimer(this);
    connect(blink, &QTimer::timeout, this, &AlarmPopup::_blink);
    blink->start(pri.blink_ms);
    if (flag_of(s, "keep_on_top", true)) {
        auto* lift = new QTimer(this);
        connect(lift, &QTimer::timeout, this, &AlarmPopup::_lift);
        lift->start(900);
    }
    auto* pending = new QTimer(this);
    connect(pending, &QTimer::timeout, this, &AlarmPopup::_tick);
    pending->start(1000);
    // Applies the blink style at once instead of after the first interval.
    _blink();
}

// Looks the alarm up on each call instead of keeping a pointer, as the store may change while the
// popup is open. The callers take null to mean there is nothing to update.
Json* AlarmPopup::record() {
    return app_.store().get(id_);
}

QString AlarmPopup::warning_text() const {
    return warn_lbl->text();
}

void AlarmPopup::_blink() {
    // After _close the object lives on until the event loop deletes it, and a timer may still fire
    // in between. The other timer slots test _alive for the same reason.
    if (!_alive)
        return;
    _blink_on = !_blink_on;
    setStyleSheet(QString("AlarmPopup { background:%1; }").arg(_blink_on ? pri_ : BG_DEEP));
    inner->setStyleSheet(QString("background:%1; color:%2;").arg(BG_DEEP, TEXT));
}

void AlarmPopup::_lift() {
    if (!_alive)
        return;
    raise();
}

void AlarmPopup::_tick() {
    if (!_alive)
        return;
    // Counts from the moment the popup was created, not from the time the alarm was set for.
    pending_lbl->setText("   \u2022   Pending for " +
                         QString::fromStdString(human_gap(app_.current() - fired_at)));
}

void AlarmPopup::_nope() {
    warn_lbl->setText("Nope \u2014 press MARK AS DONE, or snooze.");
}

void AlarmPopup::_silence() {
    RINGER.stop();
}

// A test ring, or an alarm no longer in the store, skips the saving; the popup closes in each
// case.
void AlarmPopup::_snooze(int minutes) {
    if (!test_ring_) {
        if (Json* a = record()) {
            // The clock is read once so that both fields agree: a 5 minute snooze at 08:00 stores
            // 08:05 as snooze_until and 08:00 as last_fired.
            auto t = app_.current();
            (*a)["snooze_until"] = format_iso(t + std::chrono::minutes{minutes});
            (*a)["last_fired"] = format_iso(t);
            app_.store().upsert(*a);
            app_.set_status(
                QString("Snoozed \u2022 %1 \u2192 %2 min").arg(QString::fromStdString(title_)).arg(minutes));
        }
    }
    _close();
}

void AlarmPopup::_done() {
    QString shown = title_.empty() ? QString("Reminder") : QString::fromStdString(title_);
    // Answering no leaves the popup and the alarm as they were.
    if (!app_.dialogs().ask_yes_no(this, "Confirm", "Confirm that this is really done?\n\n" + shown))
        return;
    if (!test_ring_) {
        // Fetched only after the question is answered, so that the change is made to the current
        // record.
        if (Json* a = record()) {
            auto note = note_->text().trimmed();
            // An empty note leaves an earlier completed_note in place.
            if (!note.isEmpty())
                (*a)["completed_note"] = note.toStdString();
            auto t = app_.current();
            (*a)["last_fired"] = format_iso(t);
            // Comes before upsert, so that what it changes in the record is saved along with the
            // note.
            advance(*a, t);
            app_.store().upsert(*a);
            app_.set_status(QString("Completed \u2022 %1").arg(QString::fromStdString(title_)));
        }
    }
    _close();
}

// The single way out for _done and _snooze; a second call does nothing.
void AlarmPopup::_close() {
    if (!_alive)
        return;
    // Cleared first, so that the timers and event handlers stop holding the window open while the
    // steps below run.
    _alive = false;
    RINGER.stop();
    app_.popup_closed(id_);
    hide();
    // Deferred because this runs inside a button's click handler, where deleting the popup at once
    // would destroy the button too. The members also stay valid for the refresh below.
    deleteLater();
    app_.refresh();
}

void AlarmPopup::closeEvent(QCloseEvent* e) {
    // Accepting while the application quits keeps a pending alarm from blocking the exit.
    if (!_alive || app_.quitting()) {
        e->accept();
        return;
    }
    e->ignore();
    _nope();
}

void AlarmPopup::keyPressEvent(QKeyEvent* e) {
    // Answers these shortcuts with the hint when they arrive as key presses; a close request from
    // the window system goes through closeEvent instead.
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_W && (e->modifiers() & Qt::ControlModifier)) ||
        (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier))) {
        e->accept();
        _nope();
        return;
    }
    QWidget::keyPressEvent(e);
}

void AlarmPopup::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // Restoring waits for the next turn of the event loop, so that the state change is finished
    // first. The popup may be closed by then, hence the second test of _alive; passing this as
    // context drops the call if the popup is gone.
    if (e->type() == QEvent::WindowStateChange && _alive && (windowState() & Qt::WindowMinimized)) {
        // A minimised alarm comes straight back.
        QTimer::singleShot(0, this, [this] {
            if (!_alive)
                return;
            if (flag_of(app_.store().settings(), "fullscreen", true))
                showFullScreen();
            else
                showNormal();
            raise();
            activateWindow();
        });
    }
}

} // namespace tw
