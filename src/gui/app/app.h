// The application object: builds the main window and its pages, owns the set of
// ringing alarms and the two one-second loops, and answers the pages as their host.
#pragma once

#include "app/scheduler.h"
#include "host/brand.h"
#include "host/dialogs.h"
#include "host/host.h"
#include "model/records.h"
#include "model/store.h"
#include "model/time.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QTimer;

namespace tw {

class AlarmPopup;
class AlarmsPage;
class CalendarPage;
class EditorPage;
class NotesPage;
class ScrollArea;
class SettingsPage;
class Shell;
class Tray;

class App : public QObject, public Host {
    Q_OBJECT
public:
    // ---- Start-up
    App(QWidget* root, Store& store, const Clock& clock, Dialogs dialogs = Dialogs::standard());
    ~App() override;
    static constexpr int ICONS_AFTER_MS = 1000;

    // The window's state, shared by every page
    QWidget* root;
    std::set<std::string> ringing;
    std::string page = "alarms";
    QString status_var = "Ready";
    bool _tray_hint = false;
    std::unique_ptr<Tray> tray; // from just after the first paint

    // ---- The two loops
    void _clock();
    void _scheduler();

    // ---- Shutdown
    void really_quit() override;
    // The main window's close request: hides to the tray, or asks before quitting.
    void on_close();
    bool quitting() const override { return quitting_; }

    // ---- Host: what pages, popups and the tray ask of the program
    Store& store() override { return store_; }
    const Clock& clock() const override { return clock_; }
    const Dialogs& dialogs() const override { return dialogs_; }
    void ask(QWidget* owner, const QString& title, const QString& text,
             std::function<void(bool yes)> answered) override;
    QWidget* window() const override { return root; }
    void show_window() override;
    void set_status(const QString& message) override;
    void repaint_backdrop() override;
    void repaint_header() override;
    const std::string& page_on_screen() const override { return page; }
    bool begin_calendar_sync() override { return !std::exchange(calendar_sync_, true); }
    void end_calendar_sync() override { calendar_sync_ = false; }
    void show(const std::string& key) override;
    void refresh() override;
    void open_form(const std::string& id = {},
                   std::optional<std::chrono::year_month_day> prefill = std::nullopt) override;
    void build_page(const std::string& key, const std::function<void()>& build) override;
    QWidget* content_frame() const override { return content; }
    QWidget* page_title(const QString& text, const QString& sub = {}, const QString& button = {},
                        std::function<void()> command = {}) override;
    ScrollArea* scroll_area() override;
    QWidget* empty_state(QWidget* parent, const QString& title, const QString& sub, const QString& button,
                         std::function<void()> command) override;
    void tabs_last() override;
    std::set<std::string>& ringing_set() override { return ringing; }
    void open_popup(const std::string& id, bool test_ring) override;
    void popup_closed(const std::string& id) override;
    void ring_on() override;

    // ---- Wiring
    // Takes the page on screen out of the content frame (show does this first).
    void clear_content();
    // The frame between header and tab bar that holds the page on screen.
    QWidget* content = nullptr;
    // Debounces the main window's size changes into one repaint_backdrop.
    void _on_resize();
    QSize _size{0, 0};
    QTimer* _resize_job = nullptr;
    long backdrop_repaints = 0; // repaint_backdrop runs, for tests
    void _first_run_startup();
    void _write_startup();
    // The start-up update check: reads the source on a worker and only announces
    // a newer version (status line and tray).
    void _auto_update(std::string source);
    void _gcal_loop();
    void _gcal_once();
    // Every alarm popup open now.
    std::vector<QWidget*> popups() const;

    // ---- The shell and the pages, for tests
    Shell* shell() const { return shell_; }
    AlarmsPage& alarms() const { return *alarms_; }
    EditorPage& editor() const { return *editor_; }
    CalendarPage& calendar() const { return *calendar_; }
    NotesPage& notes() const { return *notes_; }
    SettingsPage& settings() const { return *settings_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void _after_first_paint();

private:
    void report_save_failure(const std::string& text);
    // Ctrl+N, Ctrl+1 to Ctrl+5 and Ctrl+Q on the main window.
    void _shortcuts();
    // The question before quitting; quits on a yes.
    void _ask_quit();
    void open_popup_at(const std::string& id, bool test_ring, std::optional<LocalDateTime> due);
    // Newest popup on top: it alone raises itself and takes the keys; each says
    // where it stands ("1 of 3").
    void restack_popups();
    void first_scheduler_run();

    Store& store_;
    const Clock& clock_;
    Dialogs dialogs_;
    Shell* shell_ = nullptr;
    std::unique_ptr<AlarmsPage> alarms_;
    std::unique_ptr<EditorPage> editor_;
    std::unique_ptr<CalendarPage> calendar_;
    std::unique_ptr<NotesPage> notes_;
    std::unique_ptr<SettingsPage> settings_;
    std::vector<QPointer<AlarmPopup>> popups_; // in the order they opened
    QPointer<AlarmPopup> ringer_for_;          // the popup whose sound plays
    bool scheduler_started_ = false;
    ScheduleIndex index_;
    bool quitting_ = false;
    bool told_save_failure_ = false;
    QTimer* gcal_timer_ = nullptr;
    bool calendar_sync_ = false; // a sync's worker or merge is under way
};

} // namespace tw
