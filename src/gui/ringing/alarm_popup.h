// The window that takes over the screen while an alarm rings: it blinks in the
// priority's colour, stays above everything and closes only through done or snooze.
#pragma once

#include "model/records.h"
#include "model/time.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace tw {

class AlarmCover;
class Host;
class RButton;

class AlarmPopup : public QWidget {
    Q_OBJECT
public:
    // test_ring: opened from the Alarms page; its buttons only close it and the
    // store is never written. due: when the alarm fell due, if it is known; a ring
    // well after it says how late it is.
    AlarmPopup(Host& app, const Json& alarm, bool test_ring, std::optional<LocalDateTime> due = std::nullopt);
    const std::string& alarm_id() const { return id_; }

    // Ringing and not silenced: its sound is wanted.
    bool rings() const { return _alive && !silenced_; }
    // Starts the ringer with this alarm's sound.
    void ring();
    // Whether this popup is the one on top of every other (it raises itself and
    // takes the keys); "pos of count" shows when several are open.
    void set_stack_place(bool top, int pos, int count);
    bool on_top() const { return top_; }
    // The windows that cover every other screen while it rings.
    std::vector<AlarmCover*> covers() const;
    ~AlarmPopup() override;

    // Asks for confirmation; _finish runs on a yes.
    void _done();
    void _finish();
    void _snooze(int minutes);
    void _silence();
    void _nope();
    void _blink();
    void _keep_top();
    void _tick();
    QString warning_text() const;

    LocalDateTime fired_at;
    bool _blink_on = false;
    bool _alive = true;
    std::string pri;
    int blink_ms = 470;
    QString meta;
    QWidget* outer = nullptr;
    QWidget* inner = nullptr;
    QLabel* head_lbl = nullptr;
    QLabel* title_lbl = nullptr;
    QLabel* pending_lbl = nullptr;
    RButton* mute_btn = nullptr;
    QLabel* warn_lbl = nullptr;
    QLabel* late_lbl = nullptr;  // "Due ... late", only for a late ring
    QLabel* count_lbl = nullptr; // "1 of 3", shown while several popups are open
    QLineEdit* note_entry = nullptr;
    // The containers whose background blinks, in order: inner frame, head row, body,
    // clock row, chip row, note row, action row, footer.
    std::vector<QWidget*> _flash;
    std::vector<RButton*> buttons; // done, the snoozes, silence

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // The layout, outside in and top to bottom; each row's container joins _flash
    // as it is made.
    void _build(const Json& alarm);
    // The outer frame in the priority colour and the inner one; returns the inner's layout.
    QVBoxLayout* _frames();
    QWidget* _head_row(const Json& alarm);
    QWidget* _body(const Json& alarm);
    QWidget* _clock_row(QWidget* body, LocalDateTime when);
    QWidget* _chip_row(QWidget* body, const Json& alarm);
    QWidget* _details_card(QWidget* body, const Json& alarm);
    QWidget* _note_row(QWidget* body);
    QWidget* _action_row(const Json& alarm);
    QWidget* _footer();
    void _close();
    void _hold_keyboard(bool on);
    // One cover on every screen but the popup's, none on its own.
    void update_covers();
    void come_forward();
    Json* record(); // the store's record, looked up by id when answered

    Host& app_;
    std::string id_;
    std::string title_;
    bool test_ring_;
    bool holding_keys_ = false;
    bool silenced_ = false;
    bool asking_ = false; // the Confirm question is open
    bool top_ = true;
    int asked_full_screen_ = 0; // times asked again, under Xwayland
    int since_full_screen_ = 0; // keep-top runs since
    bool lost_focus_ = false;   // since
    std::string sound_;
    bool force_volume_ = true;
    std::optional<LocalDateTime> due_;
    std::vector<QPointer<AlarmCover>> covers_;
};

} // namespace tw
