// The application object: owns the main window, the set of ringing alarms and
// the two one-second loops.
#pragma once

#include "app/scheduler.h"
#include "model/records.h"
#include "model/store.h"
#include "model/time.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QLabel;
class QTimer;

namespace tw {

inline constexpr const char* APP_NAME = "Tockwell";
inline constexpr const char* APP_VERSION = TOCKWELL_VERSION;
inline constexpr const char* BRAND = "Vontrellis | Dravimo";

class Tray;
class Shell;

// Replaceable message boxes, so that tests can answer them.
struct Dialogs {
    std::function<void(QWidget*, const QString&, const QString&)> warning;
    std::function<void(QWidget*, const QString&, const QString&)> error;
    std::function<bool(QWidget*, const QString&, const QString&)> ask_yes_no;
    static Dialogs standard();
};

class App : public QObject {
    Q_OBJECT
public:
    App(QWidget* root, Store& store, const Clock& clock, Dialogs dialogs = Dialogs::standard());
    ~App() override;

    // Spec'd fields
    QWidget* root;
    std::set<std::string> ringing;
    std::vector<QPointer<QWidget>> pinned;
    std::string page = "alarms";
    QString status_var = "Ready";
    LocalDateTime cal_month;
    LocalDateTime cal_day;
    bool _tray_hint = false;
    std::unique_ptr<Tray> tray;

    Store& store() { return store_; }
    const Clock& clock() const { return clock_; }
    LocalDateTime current() const { return clock_.now(); }
    const Dialogs& dialogs() const { return dialogs_; }

    void show_window();
    void really_quit();
    // The main window's close request; true when the window may close (never: it
    // hides or quits through really_quit instead).
    void on_close();
    void _clock();
    void _scheduler();
    void set_status(const QString& message);
    void show(const std::string& key);
    void refresh();
    void open_form(const Json* alarm = nullptr);
    void _first_run_startup();
    void _write_startup();
    // The start-up update check: reads the source on a worker and only announces
    // a newer version (status line and tray).
    void _auto_update(std::string source);
    void _gcal_loop();
    void _gcal_once();

    // Opens the popup for an alarm whose id the caller has put into ringing.
    void open_popup(const std::string& id, bool test_ring);
    void popup_closed(const std::string& id);
    bool quitting() const { return quitting_; }
    // Every alarm popup open now.
    std::vector<QWidget*> popups() const;

private:
    void report_save_failure(const std::string& text);

    Store& store_;
    const Clock& clock_;
    Dialogs dialogs_;
    Shell* shell_ = nullptr;
    std::vector<QPointer<QWidget>> popups_;
    ScheduleIndex index_;
    std::set<std::string> unanswered_; // alarms whose ring was cut short by the last exit
    bool first_tick_ = true;
    bool quitting_ = false;
    bool told_save_failure_ = false;
    QTimer* gcal_timer_ = nullptr;
};

} // namespace tw
