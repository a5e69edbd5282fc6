#include "app/app.h"

#include "app/main_window.h"
#include "app/next_alarm.h"
#include "app/scheduler.h"
#include "app/window_fit.h"
#include "controls/focus.h"
#include "controls/scroll_area.h"
#include "desktop/single_instance.h"
#include "desktop/startup.h"
#include "desktop/tray.h"
#include "desktop/update.h"
#include "desktop/update_ui.h"
#include "desktop/wake.h"
#include "feed/gcal.h"
#include "host/foreground.h"
#include "host/resources.h"
#include "host/ui_post.h"
#include "look/backdrop.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"
#include "model/alarm_changes.h"
#include "model/rules.h"
#include "model/settings.h"
#include "model/text_format.h"
#include "pages/alarms.h"
#include "pages/calendar.h"
#include "pages/editor.h"
#include "pages/notes.h"
#include "pages/settings.h"
#include "pages/shell.h"
#include "platform/platform.h"
#include "ringing/alarm_popup.h"
#include "ringing/ringer.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QPalette>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <iostream>
#include <system_error>

namespace tw {

namespace fs = std::filesystem;

App::App(QWidget* root_window, Store& store, const Clock& clock, Dialogs dialogs)
    : root_(root_window), store_(store), clock_(clock), dialogs_(std::move(dialogs)) {
    set_ui_receiver(this);
    dress_window();
    watch_store();
    // No data file yet (and none set aside as unreadable): the very first run.
    std::error_code ec;
    const bool first_run = !fs::exists(store_.file(), ec) && store_.load_problem().empty();
    retry_update_cleanup();
    icons_after_first_paint();
    _first_run_startup();
    build_pages();
    show("alarms");
    index(); // before anything may change the alarms it reads
    tell_data_file(first_run);
    start_loops();
}

void App::dress_window() {
    root_->setWindowTitle(QString("%1  -  %2").arg(APP_NAME, BRAND));
    // A palette, not a style sheet: a sheet on the window would send every widget
    // of every page through the style sheet engine (most of a page's build time).
    QPalette pal = root_->palette();
    pal.setColor(QPalette::Window, qcolor(BG));
    root_->setPalette(pal);
    // Never larger than the screen's work area, minimum size included. The program's
    // own window may have been fitted already, while the data file loaded.
    if (auto* mw = qobject_cast<MainWindow*>(root_)) {
        mw->close_requested = [this] { on_close(); };
        mw->fit();
        mw->make_pixels_resident();
    } else {
        keep_fitted(root_, main_window_size(), main_window_minimum());
    }
    BACKDROP.prepare(root_->width(), root_->height(), root_->devicePixelRatioF());
}

void App::watch_store() {
    store_.on_save_failed = [this](const std::string& text) { report_save_failure(text); };
    // One pass over the alarms for the schedule, the next-alarm line and the alarms
    // whose ring the last exit cut short (they ring again at the first tick). It runs
    // on a thread of its own while the pages are built: both only read the alarms.
    const Json* alarms = &store_.alarms();
    try {
        index_ready_ = std::async(std::launch::async, [alarms, revision = store_.revision()] {
            ScheduleIndex index;
            index.sync_noting_unanswered(*alarms, revision);
            return index;
        });
    } catch (const std::system_error&) {
        index_.sync_noting_unanswered(*alarms, store_.revision()); // no thread to be had
    }
}

ScheduleIndex& App::index() {
    if (index_ready_.valid())
        index_ = index_ready_.get();
    return index_;
}

void App::retry_update_cleanup() {
    if (cleanup_old_update())
        return;
    // The copy that started this one may hold its file a few seconds more.
    auto* retry = new QTimer(this);
    connect(retry, &QTimer::timeout, retry, [retry, tries = 0]() mutable {
        if (cleanup_old_update() || ++tries >= 60)
            retry->deleteLater();
    });
    retry->start(500);
}

void App::icons_after_first_paint() {
    // The window and tray icons (decoding every size in the icon file, asking for
    // a tray host) wait for the window's first paint; a window that never paints
    // gets them in a second.
    if (auto* mw = qobject_cast<MainWindow*>(root_))
        mw->after_first_paint([app = QPointer<App>(this)] {
            if (app)
                app->_after_first_paint();
        });
    QTimer::singleShot(ICONS_AFTER_MS, this, &App::_after_first_paint);
}

void App::build_pages() {
    shell_ = new Shell(*this, root_);
    content_ = shell_->content();
    alarms_ = std::make_unique<AlarmsPage>(*this);
    editor_ = std::make_unique<EditorPage>(*this);
    calendar_ = std::make_unique<CalendarPage>(*this);
    notes_ = std::make_unique<NotesPage>(*this);
    settings_ = std::make_unique<SettingsPage>(*this);
    _shortcuts();
    auto* lay = new QVBoxLayout(root_);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(shell_);
    root_->installEventFilter(this);
    qApp->installEventFilter(this);
}

void App::tell_data_file(bool first_run) {
    if (!store_.load_problem().empty()) {
        set_status(QString::fromStdString(store_.load_summary()));
        QTimer::singleShot(0, this, [this] {
            dialogs_.warning(root_, "Data file", QString::fromStdString(store_.load_problem()));
        });
    } else if (first_run) {
        const auto dir = QString::fromStdU16String(store_.file().parent_path().u16string());
        set_status("Your data lives in " + QDir::toNativeSeparators(dir));
    }
}

void App::start_loops() {
    _clock();
    // The first scheduler run waits for the main window to be shown, so that a
    // popup for an alarm already due is mapped after it: on top, with the focus.
    // A window that is never shown still gets its alarms after a second.
    if (root_->isVisible())
        QTimer::singleShot(0, this, &App::first_scheduler_run);
    QTimer::singleShot(ICONS_AFTER_MS, this, &App::first_scheduler_run);
    if (setting_flag(store_.settings(), "auto_update") &&
        !setting_text(store_.settings(), "update_source").empty())
        _auto_update(setting_text(store_.settings(), "update_source"));

    gcal_timer_ = new QTimer(this);
    gcal_timer_->setSingleShot(true);
    connect(gcal_timer_, &QTimer::timeout, this, &App::_gcal_loop);
    gcal_timer_->start(4000);
}

App::~App() {
    set_ui_receiver(nullptr);
    BACKDROP.hold = false; // a resize still settling dies with this App
    // Popups hold on to the App; they go with it, as with the main window.
    for (auto& p : popups_)
        delete p.data();
}

void App::report_save_failure(const std::string& text) {
    if (shell_)
        shell_->set_status_text(
            QString::fromStdString(format_time(current(), "%I:%M %p") + "  \u2022  Not saved: " + text),
            true);
    if (!told_save_failure_) {
        told_save_failure_ = true;
        QTimer::singleShot(0, this, [this, text] {
            dialogs_.error(
                root_, "Could not save",
                QString::fromStdString("Your changes could not be saved:\n\n" + text +
                                       "\n\nTockwell keeps running; the previous data file is unchanged."));
        });
    }
}

void App::ask(QWidget* owner, const QString& title, const QString& text, std::function<void(bool)> answered) {
    dialogs_.ask_yes_no(owner, title, text,
                        [self = QPointer<App>(this), answered = std::move(answered)](bool yes) {
                            if (self)
                                answered(yes);
                        });
}

void App::set_status(const QString& message) {
    status_ = QString::fromStdString(format_time(current(), "%I:%M %p")) + "  \u2022  " + message;
    // The red "Not saved" line stays until a save works again.
    if (shell_ && store_.last_error().empty())
        shell_->set_status_text(status_, false);
}

void App::show(const std::string& key) {
    if (key == "form") {
        open_form();
        return;
    }
    build_page(key, [this, &key] {
        if (key == "alarms") {
            alarms_->_page_alarms();
        } else if (key == "calendar") {
            calendar_->_page_calendar();
        } else if (key == "notes") {
            notes_->_page_notes();
        } else if (key == "settings") {
            settings_->_page_settings();
        } else {
            // A key no page answers to shows its name only.
            page_title(QString::fromStdString(key));
        }
    });
}

void App::build_page(const std::string& key, const std::function<void()>& build) {
    // A rebuild of the page on screen keeps the focus on the control that had it
    // (the same alarm's switch after a toggle); a new page starts afresh.
    const FocusSpot spot = key == page_ && content_ ? focus_spot(content_) : FocusSpot{};
    page_ = key;
    if (shell_)
        shell_->open_page(key);
    if (!content_)
        return;
    clear_content();
    build();
    tabs_last();
    restore_focus(content_, spot);
}

void App::_shortcuts() {
    auto add = [this](const QKeySequence& keys, std::function<void()> act) {
        auto* s = new QShortcut(keys, root_);
        connect(s, &QShortcut::activated, this, std::move(act));
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { open_form(std::string()); });
    for (size_t i = 0; i < TabBar::TABS.size(); ++i)
        add(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))),
            [this, key = std::string(TabBar::TABS[i].key)] { show(key); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { _ask_quit(); });
}

void App::tabs_last() {
    if (shell_)
        shell_->tabs_last();
}

void App::repaint_header() {
    if (shell_)
        shell_->repaint_header();
}

QWidget* App::page_title(const QString& text, const QString& sub, const QString& button,
                         std::function<void()> command) {
    return shell_->page_title(text, sub, button, std::move(command));
}

ScrollArea* App::scroll_area() {
    return shell_->scroll_area();
}

QWidget* App::empty_state(QWidget* parent, const QString& title, const QString& sub, const QString& button,
                          std::function<void()> command) {
    return shell_->empty_state(parent, title, sub, button, std::move(command));
}

void App::clear_content() {
    if (!content_)
        return;
    // Focus inside the old page goes to the window, not on to the next control
    // (the tab bar), so Tab starts on the new page.
    if (QWidget* f = QApplication::focusWidget(); f && content_->isAncestorOf(f))
        root_->setFocus(Qt::OtherFocusReason);
    // Detached at once so that the new page is alone in the frame; deleted later
    // because the button whose command rebuilt the page may still be on the stack.
    for (QObject* child : content_->children())
        if (auto* w = qobject_cast<QWidget*>(child)) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
}

void App::refresh() {
    if (page_ == "form")
        editor_->rebuild_form();
    else
        show(page_);
}

void App::first_scheduler_run() {
    if (scheduler_started_)
        return;
    scheduler_started_ = true;
    _scheduler();
}

bool App::eventFilter(QObject* o, QEvent* e) {
    if (o == root_ && e->type() == QEvent::Show && !scheduler_started_) {
        // Sent before the window is mapped: the run comes once show() is over.
        QTimer::singleShot(0, this, &App::first_scheduler_run);
    } else if (o == root_ && e->type() == QEvent::Resize) {
        _on_resize();
    } else if (e->type() == QEvent::Wheel && o->isWidgetType()) {
        // Wheel turns anywhere on the main window scroll the page, except over the
        // page area itself (it scrolls on its own) and controls that take the wheel.
        auto* w = static_cast<QWidget*>(o);
        if (w->window() == root_ && shell_ &&
            shell_->wheel_from(w, static_cast<QWheelEvent*>(e)->angleDelta().y()))
            return true;
    }
    return QObject::eventFilter(o, e);
}

void App::_after_first_paint() {
    if (tray_ || quitting_)
        return;
    QIcon icon(QString::fromStdString(resource_path("tockwell.ico").string()));
    if (!icon.isNull())
        root_->setWindowIcon(icon);
    tray_ = std::make_unique<Tray>(*this);
}

void App::open_form(const std::string& id, std::optional<std::chrono::year_month_day> prefill) {
    editor_->open_form(id, prefill);
}

void App::show_window() {
    root_->show();
    root_->setWindowState((root_->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    bring_to_front(root_);
}

void App::really_quit() {
    quitting_ = true;
    RINGER.stop();
    if (tray_)
        tray_->stop();
    for (auto& p : popups_)
        if (p)
            p->close();
    notes_->close_pinned();
    if (auto* mw = qobject_cast<MainWindow*>(root_))
        mw->allow_close = true;
    root_->close();
    QCoreApplication::exit(0);
}

void App::on_close() {
    if (!ringing_.empty()) {
        dialogs_.warning(root_, "Alarm ringing", "Confirm the ringing alarm first.");
        return;
    }
    // The tray may still wait for the first paint; a close in that moment needs it now.
    _after_first_paint();
    // Checked now: the tray host may have gone away since the icon was made.
    if (setting_flag(store_.settings(), "close_to_tray") && tray_ && tray_->shown()) {
        root_->hide();
        set_status("Running in the background");
        if (!told_tray_) {
            told_tray_ = true;
            tray_->notify(
                "Still running - your alarms are being watched. Right-click the tray icon to quit.");
        }
        return;
    }
    _ask_quit();
}

void App::_ask_quit() {
    if (!ringing_.empty()) {
        dialogs_.warning(root_, "Alarm ringing", "Confirm the ringing alarm first.");
        return;
    }
    // No is the default: one Enter must not silence every alarm.
    const auto& asker = dialogs_.ask_no_first ? dialogs_.ask_no_first : dialogs_.ask_yes_no;
    asker(root_, "Close Tockwell", "Close the app completely?\n\nAlarms will NOT ring while it is closed.",
          [self = QPointer<App>(this), this](bool yes) {
              if (!self || !yes)
                  return;
              // An alarm may have fallen due while the question was open.
              if (!ringing_.empty())
                  dialogs_.warning(root_, "Alarm ringing", "Confirm the ringing alarm first.");
              else
                  really_quit();
          });
}

void App::_clock() {
    index().sync(store_.alarms(), store_.revision());
    long i = index().next_after(current());
    const Json* best = i < 0 ? nullptr : &store_.alarms()[static_cast<size_t>(i)];
    keep_wake_timer(setting_flag(store_.settings(), "wake_for_alarms"),
                    best ? next_fire(*best) : std::nullopt);
    QString line = QString::fromStdString(next_alarm_line(best, current()));
    if (shell_)
        shell_->tick(line);
    QTimer::singleShot(1000, this, &App::_clock);
}

void App::_scheduler() {
    scheduler_started_ = true;
    const auto ref = current();
    std::error_code ec;
    if (!SHOW_FLAG.empty() && fs::exists(SHOW_FLAG, ec)) {
        fs::remove(SHOW_FLAG, ec);
        show_window();
    }
    // Ids, not references: opening a popup saves, and a save may reshape the list.
    index().sync(store_.alarms(), store_.revision());
    const std::vector<std::string> due = index().due(ref, ringing_);
    for (const auto& id : due) {
        try {
            Json* a = store_.get(id);
            if (!a || ringing_.count(id))
                continue;
            const auto due_at = due_from(*a);
            mark_fired(*a, ref);
            store_.upsert(*a);
            ringing_.insert(id);
            open_popup_at(id, false, due_at);
        } catch (const std::exception& e) {
            std::cerr << "Tockwell: scheduler failed on alarm " << id << ": " << e.what() << '\n';
        }
    }
    index().forget_unanswered();
    QTimer::singleShot(1000, this, &App::_scheduler);
}

void App::ring_test(const std::string& id) {
    if (ringing_.count(id) || !store_.get(id))
        return;
    ringing_.insert(id);
    open_popup_at(id, true, std::nullopt);
}

void App::open_popup_at(const std::string& id, bool test_ring, std::optional<LocalDateTime> due) {
    Json* a = store_.get(id);
    if (!a)
        return;
    auto* popup = new AlarmPopup(*this, *a, test_ring, due);
    popups_.emplace_back(popup);
    ringer_for_ = popup; // it started the ringer with its own sound
    restack_popups();
}

void App::popup_closed(const std::string& id) {
    ringing_.erase(id);
    std::erase_if(popups_, [](const QPointer<AlarmPopup>& p) { return p.isNull() || !p->_alive; });
    ring_on();
    restack_popups();
    // The next one takes the focus.
    if (!popups_.empty() && !quitting_)
        bring_to_front(popups_.back());
}

void App::ring_on() {
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it) {
        AlarmPopup* p = *it;
        if (!p || !p->rings())
            continue;
        if (p != ringer_for_ || !RINGER.alarm_ringing()) {
            ringer_for_ = p;
            p->ring();
        }
        return;
    }
    ringer_for_ = nullptr;
    RINGER.stop();
}

void App::restack_popups() {
    std::vector<AlarmPopup*> open;
    for (const auto& p : popups_)
        if (p && p->_alive)
            open.push_back(p);
    const int n = static_cast<int>(open.size());
    for (int i = 0; i < n; ++i)
        open[static_cast<size_t>(i)]->set_stack_place(i == n - 1, n - i, n);
}

std::vector<QWidget*> App::popups() const {
    std::vector<QWidget*> out;
    for (const auto& p : popups_)
        if (p)
            out.push_back(p);
    return out;
}

void App::_write_startup() {
    write_startup(platform::executable_path());
}

void App::_first_run_startup() {
    migrate_startup(platform::executable_path()); // a script of an earlier version becomes the shortcut
    Json& s = store_.settings();
    if (flag_of(s, "startup_done", false))
        return;
    s["startup_done"] = true;
    try {
        _write_startup();
    } catch (const std::exception&) {
        // tried once per data file; the Settings page offers it again
    }
    store_.save();
}

void App::_gcal_loop() {
    _gcal_once();
    gcal_timer_->start(30 * 60 * 1000);
}

void App::_gcal_once() {
    // Settings are read at every run: switching the sync off or clearing the link
    // takes effect at the next one. Failures stay silent.
    Json& s = store_.settings();
    std::string link = setting_text(s, "gcal_url");
    if (!setting_flag(s, "gcal_auto") || link.find_first_not_of(" \t\r\n") == std::string::npos)
        return;
    long long days = 0;
    try {
        days = gcal_days_of(s);
    } catch (const FeedError&) {
        return;
    }
    // A sync still under way (a slow feed, or "Sync now") makes this one skip.
    if (!begin_calendar_sync())
        return;
    LocalDateTime at = current();
    run_worker([this, link = std::move(link), days, at] {
        auto occurrences = std::make_shared<std::optional<IcsRead>>();
        try {
            *occurrences = gcal_fetch(link, days, at);
        } catch (const std::exception&) {
        }
        // The merge runs on the UI thread as one task; dropped if the App is gone.
        post_to_ui([this, occurrences] {
            end_calendar_sync();
            if (!*occurrences)
                return;
            try {
                SyncCounts n = gcal_merge(store_, **occurrences, current(), ringing_);
                if (n.saved && (n.added || n.removed)) {
                    set_status(
                        QString("Google Calendar  \u2022  %1 new, %2 removed").arg(n.added).arg(n.removed));
                    if (page_ == "alarms")
                        refresh();
                }
            } catch (const std::exception&) {
            }
        });
    });
}

void App::_auto_update(std::string source) {
    // The worker gets the source text only; it never reads the store.
    run_worker([this, source = std::move(source)] {
        UpdateCheck found;
        try {
            found = check_update(source);
        } catch (...) {
            return; // the start-up check fails without a trace
        }
        if (!found.available)
            return;
        post_to_ui([this, remote = found.remote] {
            set_status(QString::fromStdString(update_available_status(remote)));
            _after_first_paint(); // a check that answers before the first paint still reaches the tray
            if (tray_)
                tray_->notify(QString::fromStdString(update_available_notice(remote)));
        });
    });
}

void App::_on_resize() {
    const QSize now_size = root_->size();
    if (now_size == size_)
        return;
    size_ = now_size;
    // One render once the size settles, not one per step of a drag.
    BACKDROP.hold = true;
    if (resize_job_) {
        resize_job_->stop();
        resize_job_->deleteLater();
        resize_job_ = nullptr;
    }
    resize_job_ = new QTimer(this);
    resize_job_->setSingleShot(true);
    connect(resize_job_, &QTimer::timeout, this, &App::repaint_backdrop);
    resize_job_->start(200);
}

void App::repaint_backdrop() {
    if (resize_job_) {
        resize_job_->deleteLater();
        resize_job_ = nullptr;
    }
    ++backdrop_repaints_;
    BACKDROP.hold = false;
    root_->update();
    if (shell_)
        shell_->repaint_backdrop();
}

} // namespace tw
