// The window that takes over the screen while an alarm rings. It closes only
// through done or snooze.
#pragma once

#include "model/records.h"
#include "model/time.h"

#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;
class QTimer;

namespace tw {

class App;

class AlarmPopup : public QWidget {
    Q_OBJECT
public:
    // test_ring: opened from the Alarms page; its buttons only close it.
    AlarmPopup(App& app, const Json& alarm, bool test_ring);
    const std::string& alarm_id() const { return id_; }

    void _done();
    void _snooze(int minutes);
    void _silence();
    void _nope();
    QString warning_text() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void _close();
    void _blink();
    void _lift();
    void _tick();
    Json* record(); // the store's record, looked up by id when answered

    App& app_;
    std::string id_;
    std::string title_;
    bool test_ring_;
    bool _alive = true;
    bool _blink_on = false;
    LocalDateTime fired_at;
    QString pri_, off_bg_;
    QLabel* warn_lbl = nullptr;
    QLabel* pending_lbl = nullptr;
    QLineEdit* note_ = nullptr;
    QWidget* inner = nullptr;
};

} // namespace tw
