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
#include <future>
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
    QWidget* window() const override { return root_; }
    void show_window() override;
    void set_status(const QString& message) override;
    void repaint_backdrop() override;
    void repaint_header() override;
    const std::string& page_on_screen() const override { return page_; }
    bool begin_calendar_sync() override { return !std::exchange(calendar_sync_, true); }
    void end_calendar_sync() override { calendar_sync_ = false; }
    void show(const std::string& key) override;
    void refresh() override;
    void open_form(const std::string& id = {},
                   std::optional<std::chrono::year_month_day> prefill = std::nullopt) override;
    void build_page(const std::string& key, const std::function<void()>& build) override;
    QWidget* content_frame() const override { return content_; }
    QWidget* page_title(const QString& text, const QString& sub = {}, const QString& button = {},
                        std::function<void()> command = {}) override;
    ScrollArea* scroll_area() override;
    QWidget* empty_state(QWidget* parent, const QString& title, const QString& sub, const QString& button,
                         std::function<void()> command) override;
    void tabs_last() override;
    const std::set<std::string>& ringing() const override { return ringing_; }
    void ring_test(const std::string& id) override;
    void popup_closed(const std::string& id) override;
    void ring_on() override;

    // ---- Wiring
    void _first_run_startup();
    void _write_startup();
    // The start-up update check: reads the source on a worker and only announces
    // a newer version (status line and tray).
    void _auto_update(std::string source);
    void _gcal_loop();
    void _gcal_once();
    // Every alarm popup open now.
    std::vector<QWidget*> popups() const;

    // ---- For tests
    Shell* shell() const { return shell_; }
    // The status line as last set (the footer may show a save failure instead).
    const QString& status_line() const { return status_; }
    Tray* tray() const { return tray_.get(); }
    // Stands in for popups: ids put here count as ringing.
    std::set<std::string>& ringing_for_test() { return ringing_; }
    // repaint_backdrop runs so far, and whether a resize still waits to settle.
    long backdrop_repaints() const { return backdrop_repaints_; }
    bool resize_pending() const { return resize_job_ != nullptr; }
    AlarmsPage& alarms() const { return *alarms_; }
    EditorPage& editor() const { return *editor_; }
    CalendarPage& calendar() const { return *calendar_; }
    NotesPage& notes() const { return *notes_; }
    SettingsPage& settings() const { return *settings_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void _after_first_paint();

private:
    // ---- Start-up, in this order
    // Title, colour and size of the main window; its close request comes here.
    void dress_window();
    // Save failures reported; alarms whose ring the last exit cut short noted.
    void watch_store();
    // Removes the file a self-update left behind, retrying while it is held.
    void retry_update_cleanup();
    void icons_after_first_paint();
    // The shell, the five pages and the shortcuts in the main window.
    void build_pages();
    // A data file that could not be read, or where a new one lives.
    void tell_data_file(bool first_run);
    // The clock and scheduler loops, the update check and the calendar sync.
    void start_loops();

    // Takes the page on screen out of the content frame (show does this first).
    void clear_content();
    // Debounces the main window's size changes into one repaint_backdrop.
    void _on_resize();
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

    QWidget* const root_; // the main window
    Store& store_;
    const Clock& clock_;
    Dialogs dialogs_;
    std::set<std::string> ringing_;
    std::string page_ = "alarms";
    QString status_ = "Ready";
    bool told_tray_ = false;     // the one hint that closing hid the window
    std::unique_ptr<Tray> tray_; // from just after the first paint
    Shell* shell_ = nullptr;
    // The frame between header and tab bar that holds the page on screen.
    QWidget* content_ = nullptr;
    QSize size_{0, 0};
    QTimer* resize_job_ = nullptr;
    long backdrop_repaints_ = 0;
    std::unique_ptr<AlarmsPage> alarms_;
    std::unique_ptr<EditorPage> editor_;
    std::unique_ptr<CalendarPage> calendar_;
    std::unique_ptr<NotesPage> notes_;
    std::unique_ptr<SettingsPage> settings_;
    std::vector<QPointer<AlarmPopup>> popups_; // in the order they opened
    QPointer<AlarmPopup> ringer_for_;          // the popup whose sound plays
    bool scheduler_started_ = false;
    // The schedule, made beside the page build at start; index() waits for it.
    ScheduleIndex& index();
    ScheduleIndex index_;
    std::future<ScheduleIndex> index_ready_;
    bool quitting_ = false;
    bool told_save_failure_ = false;
    QTimer* gcal_timer_ = nullptr;
    bool calendar_sync_ = false; // a sync's worker or merge is under way
};

} // namespace tw
