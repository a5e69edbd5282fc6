// The application object: owns the main window, the set of ringing alarms and
// the two one-second loops.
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
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;
class QWheelEvent;

namespace tw {

class Tray;
class Shell;
class TimeWheel;
class ChipBar;

// The alarm editor's form state: what the editor shows, kept apart from the stored
// record until the user saves.
struct AlarmForm {
    std::optional<std::string> id;
    std::chrono::year_month_day date;
    int hour = 0, minute = 0;
    std::string title, location, details;
    // Kept as read, so values outside the tables are saved back unchanged.
    Json category, priority, repeat, sound, snooze_min;
    bool snooze_on = true;
    bool editing = false;
};
class ScrollArea;

class App : public QObject, public Host {
    Q_OBJECT
public:
    App(QWidget* root, Store& store, const Clock& clock, Dialogs dialogs = Dialogs::standard());
    ~App() override;

    // The window's state, shared by every page
    QWidget* root;
    std::set<std::string> ringing;
    std::vector<QPointer<QWidget>> pinned;
    std::string page = "alarms";
    QString status_var = "Ready";
    LocalDateTime cal_month;
    LocalDateTime cal_day;
    bool _tray_hint = false;
    std::unique_ptr<Tray> tray; // from just after the first paint
    static constexpr int ICONS_AFTER_MS = 1000;

    // ---- Host
    Store& store() override { return store_; }
    const Clock& clock() const override { return clock_; }
    const Dialogs& dialogs() const override { return dialogs_; }
    void ask(QWidget* owner, const QString& title, const QString& text,
             std::function<void(bool yes)> answered) override;
    QWidget* window() const override { return root; }
    std::set<std::string>& ringing_set() override { return ringing; }
    const std::string& page_on_screen() const override { return page; }
    void build_page(const std::string& key, const std::function<void()>& build) override;
    QWidget* content_frame() const override { return content; }
    void tabs_last() override;
    void repaint_header() override;

    void show_window() override;
    void really_quit() override;
    // The main window's close request; true when the window may close (never: it
    // hides or quits through really_quit instead).
    void on_close();
    void _clock();
    void _scheduler();
    void set_status(const QString& message) override;
    void show(const std::string& key) override;
    void refresh() override;
    // Takes the page on screen out of the content frame (show does this first).
    void clear_content();
    // The alarm editor for the alarm with that id (empty: a new alarm, on prefill's
    // date when given). Refused while that alarm rings.
    void open_form(const std::string& id = {},
                   std::optional<std::chrono::year_month_day> prefill = std::nullopt) override;
    void open_form(const Json* alarm);

    // ---- Shell: the page area and the blocks every page is built from.
    // The frame between header and tab bar that holds the page on screen.
    QWidget* content = nullptr;
    QWidget* _page_title(const QString& text, const QString& sub = {}, const QString& button = {},
                         std::function<void()> command = {}) override;
    ScrollArea* _area() override;
    QWidget* _empty(QWidget* parent, const QString& title, const QString& sub, const QString& button,
                    std::function<void()> command) override;
    // Debounces the main window's size changes into one repaint_backdrop.
    void _on_resize();
    void repaint_backdrop() override;
    Shell* shell() const { return shell_; }
    QSize _size{0, 0};
    QTimer* _resize_job = nullptr;
    long backdrop_repaints = 0; // repaint_backdrop runs, for tests

    // ---- Alarms page
    void _page_alarms();
    QWidget* _alarm_card(QWidget* parent, const Json& alarm);
    void _toggle(const std::string& id, bool value);
    void _delete(std::string id);
    void _test(const std::string& id);
    void _first_run_startup();
    void _write_startup();
    // The start-up update check: reads the source on a worker and only announces
    // a newer version (status line and tray).
    void _auto_update(std::string source);
    void _gcal_loop();
    void _gcal_once();

    // Opens the popup for an alarm whose id the caller has put into ringing.
    void open_popup(const std::string& id, bool test_ring) override;
    void popup_closed(const std::string& id) override;
    bool quitting() const override { return quitting_; }
    // Every alarm popup open now.
    std::vector<QWidget*> popups() const;

    // ---- Alarm editor (pages/editor.cpp)
    std::optional<AlarmForm> form;
    QPointer<QLabel> date_lbl, echo_lbl;
    QPointer<TimeWheel> wheel;
    QPointer<ChipBar> sn_chips;
    QPointer<QLineEdit> v_title, v_loc;
    QPointer<QPlainTextEdit> t_details;
    void _rebuild_form();
    void _page_form();
    void _refresh_date_label();
    void _form_day(int delta);
    void _form_set_day(int offset);
    void _form_time_echo();
    void _flip_snooze(bool on);
    void _preview_sound();
    void _delete_from_form();
    void _save_form();
    // Writes the form as an alarm ringing at t; on success leaves for the Alarms page.
    void _store_form(AlarmForm f, LocalDateTime t, const QString& label_text);

    // ---- Calendar page (pages/calendar.cpp)
    void _page_calendar();
    QWidget* _mini_row(QWidget* parent, const Json& alarm);
    void _month_step(int delta);
    void _month_today();
    void pick_day(std::chrono::year_month_day day);

    // ---- Sticky notes (pages/notes.cpp)
    void _page_notes();
    QWidget* _note_card(QWidget* parent, const Json& note, int row, int column);
    void _del_note(std::string note_id);
    // Opens the modal editor for the note with that id, or for a new note; returns at once.
    QWidget* note_editor(const std::string& note_id = {});

    // ---- Settings page (pages/settings.cpp)
    void _page_settings();
    void _toggle_startup();
    // A settings row with a switch for key (missing = def); flipping it saves.
    QWidget* toggle(QWidget* parent, const char* key, const QString& title, const QString& sub,
                    bool def = true);
    void snd(const Json& sound);
    void set_bg(const Json& mode);
    void save_user();
    void name_mode(const Json& mode);
    void save_cal();
    void do_sync();
    void do_clear();
    void save_src();
    void do_check();
    QPointer<QLabel> gstat, ustat;
    QPointer<QLineEdit> cal_entry, user_entry, src_entry;
    QPointer<QWidget> name_box;
    bool gcal_syncing = false;   // "Sync now" waits for its worker
    bool update_working = false; // a check or install waits for its worker
    // The picture dialog; an empty answer means cancelled. Replaceable for tests.
    std::function<void(QWidget*, std::function<void(const QString&)>)> pick_picture = open_picture_dialog;
    std::chrono::milliseconds update_timeout{15000};

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void _after_first_paint();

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
