// The Settings page: every control writes its setting and saves at once.
#include "pages/settings.h"

#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/chips.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "desktop/startup.h"
#include "desktop/tray.h"
#include "desktop/update.h"
#include "desktop/update_ui.h"
#include "feed/gcal.h"
#include "host/brand.h"
#include "host/ui_post.h"
#include "look/backdrop_settings.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"
#include "model/names.h"
#include "model/rules.h"
#include "model/settings.h"
#include "model/text.h"
#include "pages/page_parts.h"
#include "pages/shell.h"
#include "platform/platform.h"
#include "ringing/preview.h"
#include "ringing/sounds.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <memory>

namespace tw {

using namespace parts;

const QString LINK_STAND_IN = QString(16, QChar(0x25CF));

QString without_link(QString text, const std::string& link) {
    const QString l = QString::fromStdString(trimmed(link));
    if (!l.isEmpty())
        text.replace(l, "(calendar link)", Qt::CaseInsensitive);
    return text;
}

namespace {

#ifdef _WIN32
constexpr const char* STARTUP_TITLE = "Start with Windows";
constexpr const char* STARTUP_REMOVED = "Removed from Windows startup";
constexpr const char* STARTUP_ADDED = "Tockwell will start with Windows";
constexpr const char* FORCE_VOLUME_HELP = "Unmutes Windows and pushes the volume to 100% while ringing.";
constexpr const char* UPDATES_HELP =
    "Point every office PC at one shared folder (or a web link). Put the new "
    "Tockwell.exe and a version.txt there, and each PC updates itself.";
constexpr const char* UPDATES_EXAMPLE =
    "e.g.  \\\\fileserver\\Tockwell    or    https://updates.example.com/tockwell";
#else
constexpr const char* STARTUP_TITLE = "Start at login";
constexpr const char* STARTUP_REMOVED = "Removed from start at login";
constexpr const char* STARTUP_ADDED = "Tockwell will start at login";
constexpr const char* FORCE_VOLUME_HELP =
    "Unmutes the sound output and pushes its volume to 100% while ringing.";
// Here updates come from the package manager: the source only announces them.
constexpr const char* UPDATES_HELP = "Point every office PC at one shared folder (or a web link) with a "
                                     "version.txt, and each PC tells you when a new version waits.";
constexpr const char* UPDATES_EXAMPLE = "e.g.  /srv/tockwell    or    https://updates.example.com/tockwell";
#endif

QLabel* small(QWidget* parent, const QString& text, int size = 9) {
    return label(parent, text, size, MUTED, GLASS);
}

QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, qcolor(BORDER));
    line->setPalette(pal);
    auto* box = box_of(parent);
    box->addSpacing(4);
    box->addWidget(line);
    box->addSpacing(4);
    return line;
}

// A stored number as the whole number its chip holds; the default when unreadable.
Json whole(const Json& settings, const char* key) {
    return Json(setting_int(settings, key));
}

void set_line(QLabel* line, const QString& text, const char* colour, bool bold = false) {
    if (!line)
        return;
    line->setText(text);
    line->setFont(font_of(FS, 9, bold));
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, qcolor(colour));
    line->setPalette(pal);
}

const char* tone_colour(UpdateTone tone) {
    switch (tone) {
    case UpdateTone::Green:
        return GREEN;
    case UpdateTone::Orange:
        return ORANGE;
    case UpdateTone::Red:
        return RED;
    case UpdateTone::Muted:
        break;
    }
    return MUTED;
}

// Selects the whole stand-in when the entry takes the focus, so that a paste or
// typing replaces it rather than mixing with it.
class SelectStandIn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            if (auto* entry = qobject_cast<QLineEdit*>(o); entry && entry->text() == LINK_STAND_IN)
                QTimer::singleShot(0, entry, [entry] { entry->selectAll(); });
        return false;
    }
};

QString gstat_text(Store& store) {
    const Json& s = store.settings();
    if (!is_set(s, "gcal_last"))
        return "Not synced yet";
    int count = 0;
    for (const auto& a : store.alarms())
        if (!text_or(a, "gcal_key").empty())
            ++count;
    return QString("%1 imported  \u2022  last sync %2").arg(count).arg(q(setting_text(s, "gcal_last")));
}

// What a sync left out, on lines of its own under the counts.
static_assert(GCAL_MAX_IMPORTED == 2000, "the note below names the number");
QString sync_cut_note(const SyncCounts& n) {
    QString note;
    if (n.too_complex)
        note += "\nThe calendar was too complex to read whole: some events were left out, and no alarm "
                "was removed.";
    if (n.cut)
        note += "\nOnly the nearest 2,000 event times were imported.";
    return note;
}

} // namespace

QWidget* SettingsPage::toggle(QWidget* parent, const char* key, const QString& title, const QString& sub) {
    auto [r, right] = row(parent, title, sub, GLASS);
    auto* sw = new Switch(right, GLASS, setting_flag(store_.settings(), key),
                          [this, key = std::string(key)](bool v) {
                              store_.settings()[key] = v;
                              if (store_.save())
                                  set_status("Settings saved");
                          });
    sw->setObjectName(QString("switch:") + key);
    box_of(right)->addWidget(sw);
    return r;
}

void SettingsPage::_page_settings() {
    const bool packaged = running_packaged(platform::executable_path());
    page_title(
        "Settings",
        QString("%1 %2  \u2022  %3 build").arg(APP_NAME, APP_VERSION, packaged ? "portable" : "script"));
    ScrollArea* area = scroll_area();
    QWidget* body = area->body;
    const Json& s = store_.settings();
    const QFont button_bold = font_of(FS, 9, true);
    const QFont button_plain = font_of(FS, 9);

    // 1. When an alarm rings
    {
        Card* card = add_card(body);
        auto* l = box_of(card->body);
        l->addWidget(caption(card->body, "WHEN AN ALARM RINGS", TEAL));
        l->addSpacing(4);
        toggle(card->body, "force_volume", "Force maximum volume", FORCE_VOLUME_HELP);
        divider(card->body);
        toggle(card->body, "fullscreen", "Full-screen takeover popup",
               "The alarm covers the whole screen instead of a window.");
        divider(card->body);
        toggle(card->body, "keep_on_top", "Always stay on top",
               "Re-lifts the popup every second so nothing can hide it.");
#ifdef _WIN32
        divider(card->body);
        toggle(card->body, "wake_for_alarms", "Wake the PC for alarms",
               "Wakes a sleeping PC for the next alarm. Needs Windows' \"Allow wake timers\" power option.");
#endif
    }

    // 2. Defaults for new alarms
    {
        Card* card = add_card(body);
        auto* l = box_of(card->body);
        l->addWidget(caption(card->body, "DEFAULT SNOOZE DURATION"));
        l->addSpacing(8);
        auto* snooze = snooze_chips(card->body, whole(s, "snooze_minutes"), [this](const Json& v) {
            store_.settings()["snooze_minutes"] = v;
            if (store_.save())
                set_status("Default snooze saved");
        });
        snooze->setObjectName("chips:snooze_minutes");
        l->addWidget(snooze);
        l->addSpacing(16);
        l->addWidget(caption(card->body, "DEFAULT ALARM SOUND"));
        l->addSpacing(8);
        std::vector<ChipOption> sounds;
        for (auto name : ALARM_SOUNDS)
            sounds.emplace_back(std::string(name));
        auto* sound = new ChipBar(card->body, GLASS, sounds, Json(setting_text(s, "sound")),
                                  [this](const Json& v) { snd(v); });
        sound->setObjectName("chips:sound");
        l->addWidget(sound);
    }

    // 3. Backdrop
    {
        Card* card = add_card(body);
        auto* l = box_of(card->body);
        l->addWidget(caption(card->body, "BACKGROUND", TEAL));
        l->addSpacing(8);
        std::vector<ChipOption> modes;
        for (const auto& p : BACKDROPS)
            modes.emplace_back(std::string(p.name));
        modes.emplace_back(Json("Image"), "My picture\u2026");
        auto* bg = new ChipBar(
            card->body, GLASS, modes, Json(setting_text(s, "bg_mode")), [this](const Json& v) { set_bg(v); },
            TEAL, 6);
        bg->setObjectName("chips:bg_mode");
        l->addWidget(bg);
        const std::string image = setting_text(s, "bg_image");
        if (setting_text(s, "bg_mode") == "Image" && !image.empty()) {
            l->addSpacing(8);
            auto* name = small(card->body, q(std::filesystem::path(image).filename().string()), 8);
            name->setObjectName("bg_file");
            l->addWidget(name);
        }
        auto repaint_after = [this](const char* key) {
            return [this, key](const Json& v) {
                store_.settings()[key] = v;
                store_.save();
                repaint_backdrop();
            };
        };
        l->addSpacing(14);
        l->addWidget(caption(card->body, "BLUR"));
        l->addSpacing(6);
        std::vector<ChipOption> blurs;
        for (int v : {0, 6, 14, 24, 40})
            blurs.emplace_back(Json(v), v == 0 ? std::string("off") : std::to_string(v));
        auto* blur = new ChipBar(card->body, GLASS, blurs, whole(s, "bg_blur"), repaint_after("bg_blur"));
        blur->setObjectName("chips:bg_blur");
        l->addWidget(blur);
        l->addSpacing(14);
        l->addWidget(caption(card->body, "DIM  \u2014  higher keeps buttons and text clearer"));
        l->addSpacing(6);
        std::vector<ChipOption> dims;
        for (int v : {25, 40, 55, 70, 85})
            dims.emplace_back(Json(v), std::to_string(v) + "%");
        auto* dim = new ChipBar(card->body, GLASS, dims, whole(s, "bg_dim"), repaint_after("bg_dim"));
        dim->setObjectName("chips:bg_dim");
        l->addWidget(dim);
    }

    // 4. App
    {
        Card* card = add_card(body);
        auto* l = box_of(card->body);
        l->addWidget(caption(card->body, "APP", TEAL));
        l->addSpacing(4);
        toggle(card->body, "click_sound", "Button click sound", "A small tick when you press a control.");
        divider(card->body);
        toggle(card->body, "close_to_tray", "Keep running in the background", close_to_tray_help());
        divider(card->body);
        auto [r, right] =
            row(card->body, STARTUP_TITLE, "Added automatically the first time it runs.", GLASS);
        (void)r;
        const bool exists = startup_exists();
        auto* start = new RButton(
            right, exists ? "Remove" : "Add", [this] { _toggle_startup(); }, GLASS, exists ? GLASS_HI : TEAL,
            exists ? RED : INK_ON_ACCENT, &button_bold, 16, 8);
        start->setObjectName("startup");
        box_of(right)->addWidget(start);
        divider(card->body);
        l->addSpacing(10);
        l->addWidget(caption(card->body, "GREETING NAME  (shown in the header)"));
        l->addSpacing(8);
        const std::string mode = setting_text(s, "name_mode");
        std::vector<ChipOption> names{
            {Json("account"), "PC user  (" + account_name() + ")"},
            {Json("pc"), "Computer name  (" + pc_name() + ")"},
            {Json("custom"), "Custom"},
        };
        auto* chips = new ChipBar(
            card->body, GLASS, names, Json(mode), [this](const Json& v) { name_mode(v); }, TEAL, 3);
        chips->setObjectName("chips:name_mode");
        l->addWidget(chips);
        name_box = new QWidget(card->body);
        auto* nl = vbox(name_box);
        nl->setContentsMargins(0, 10, 0, 0);
        user_entry = field(name_box, q(setting_text(s, "user")), GLASS_HI);
        user_entry->setObjectName("user");
        label_entry(user_entry, nullptr, "Greeting name");
        user_entry->setTextMargins(0, 7, 0, 7);
        connect(user_entry, &QLineEdit::editingFinished, this, &SettingsPage::save_user);
        nl->addWidget(user_entry);
        l->addWidget(name_box);
        name_box->setVisible(mode == "custom");
    }

    // 5. Calendar feed
    {
        Card* card = add_card(body);
        auto* l = box_of(card->body);
        auto* cal_cap = caption(card->body, "GOOGLE CALENDAR", TEAL);
        l->addWidget(cal_cap);
        l->addSpacing(6);
        auto* help =
            small(card->body, "In Google Calendar open the calendar's \u22EE menu \u203A Settings \u203A "
                              "\"Secret address in iCal format\" and paste that link here. Every event then "
                              "shows up as an alarm - no sign-in needed on this PC.");
        help->setWordWrap(true);
        // A fixed size: the page's layout does not ask wrapped labels for their height.
        help->setFixedSize(S(640), help->heightForWidth(S(640)));
        l->addWidget(help, 0, Qt::AlignLeft);
        l->addSpacing(10);
        // The link is a secret: the entry shows masks only, and holds a stand-in
        // for a stored link rather than the link itself.
        cal_entry =
            field(card->body, setting_text(s, "gcal_url").empty() ? QString() : LINK_STAND_IN, GLASS_HI);
        cal_entry->setObjectName("gcal_url");
        label_entry(cal_entry, cal_cap, "Secret calendar link");
        cal_entry->setEchoMode(QLineEdit::Password);
        cal_entry->setTextMargins(0, 7, 0, 7);
        cal_entry->installEventFilter(new SelectStandIn(cal_entry));
        connect(cal_entry, &QLineEdit::editingFinished, this, &SettingsPage::save_cal);
        l->addWidget(cal_entry);
        l->addSpacing(14);
        l->addWidget(caption(card->body, "RING THIS LONG BEFORE THE EVENT"));
        l->addSpacing(6);
        std::vector<ChipOption> leads;
        for (int m : {0, 5, 10, 15, 30, 60})
            leads.emplace_back(Json(m), m == 0 ? std::string("at start") : std::to_string(m) + " min");
        auto* lead = new ChipBar(card->body, GLASS, leads, whole(s, "gcal_lead"), [this](const Json& v) {
            store_.settings()["gcal_lead"] = v;
            store_.save();
        });
        lead->setObjectName("chips:gcal_lead");
        l->addWidget(lead);
        l->addSpacing(14);
        gstat = small(card->body, gcal_syncing ? QString("Syncing\u2026") : gstat_text(store_));
        gstat->setObjectName("gstat");
        l->addWidget(gstat);
        l->addSpacing(8);
        auto* buttons = new QWidget(card->body);
        auto* bl = hbox(buttons, 0);
        auto* sync = new RButton(
            buttons, "Sync now", [this] { do_sync(); }, GLASS, TEAL, INK_ON_ACCENT, &button_bold, 16, 9);
        sync->setObjectName("sync_now");
        bl->addWidget(sync);
        bl->addSpacing(8);
        auto* clear = new RButton(
            buttons, "Remove imported", [this] { do_clear(); }, GLASS, GLASS_HI, RED, &button_plain, 14, 9);
        clear->setObjectName("remove_imported");
        bl->addWidget(clear);
        auto [auto_row, auto_right] = row(buttons, "  Sync automatically", {}, GLASS);
        auto* sw = new Switch(auto_right, GLASS, setting_flag(s, "gcal_auto"), [this](bool v) {
            store_.settings()["gcal_auto"] = v;
            store_.save();
        });
        sw->setObjectName("switch:gcal_auto");
        box_of(auto_right)->addWidget(sw);
        bl->setStretchFactor(auto_row, 1); // row() put it into the layout
        l->addWidget(buttons);
    }

    // 6. Updates
    {
        Card* card = add_card(body);
        auto* l = box_of(card->body);
        auto* src_cap = caption(card->body, "UPDATES", TEAL);
        l->addWidget(src_cap);
        l->addSpacing(6);
        auto* help = small(card->body, UPDATES_HELP);
        help->setWordWrap(true);
        // A fixed size: the page's layout does not ask wrapped labels for their height.
        help->setFixedSize(S(620), help->heightForWidth(S(620)));
        l->addWidget(help, 0, Qt::AlignLeft);
        l->addSpacing(10);
        src_entry = field(card->body, q(setting_text(s, "update_source")), GLASS_HI);
        src_entry->setObjectName("update_source");
        label_entry(src_entry, src_cap, "Update source");
        src_entry->setTextMargins(0, 7, 0, 7);
        connect(src_entry, &QLineEdit::editingFinished, this, &SettingsPage::save_src);
        l->addWidget(src_entry);
        l->addSpacing(6);
        l->addWidget(small(card->body, UPDATES_EXAMPLE, 8));
        l->addSpacing(10 + 2);
        ustat =
            label(card->body, update_working ? QString(CHECKING_TEXT) : QString(), 9, TEAL, GLASS, FS, true);
        ustat->setObjectName("ustat");
        l->addWidget(ustat);
        l->addSpacing(8);
        auto* buttons = new QWidget(card->body);
        auto* bl = hbox(buttons, 0);
        auto* check = new RButton(
            buttons, "Check for updates", [this] { do_check(); }, GLASS, TEAL, INK_ON_ACCENT, &button_bold,
            16, 9);
        check->setObjectName("check_updates");
        bl->addWidget(check);
        auto [auto_row, auto_right] = row(buttons, "  Check on every start", {}, GLASS);
        auto* sw = new Switch(auto_right, GLASS, setting_flag(s, "auto_update"), [this](bool v) {
            store_.settings()["auto_update"] = v;
            store_.save();
        });
        sw->setObjectName("switch:auto_update");
        box_of(auto_right)->addWidget(sw);
        bl->setStretchFactor(auto_row, 1); // row() put it into the layout
        l->addWidget(buttons);
    }

    // 7. About
    {
        Card* card = add_card(body, {}, {6, 6, 6, 18});
        auto* l = box_of(card->body);
        l->addWidget(small(card->body, "Data file:  " + q(store_.file().string()), 8), 0, Qt::AlignLeft);
        l->addSpacing(8);
        l->addWidget(label(card->body, QString("%1 %2  \u2022  %3").arg(APP_NAME, APP_VERSION, BRAND), 9,
                           TEAL, GLASS, FS, true),
                     0, Qt::AlignLeft);
        l->addSpacing(10);
        auto* quit = new RButton(
            card->body, "Quit Tockwell completely", [this] { really_quit(); }, GLASS, RED, "#20090c",
            &button_bold, 16, 9);
        quit->setObjectName("quit");
        quit->setToolTip("Quit Tockwell completely (Ctrl+Q asks first)");
        l->addWidget(quit, 0, Qt::AlignLeft);
    }
    box_of(body)->addStretch(1);
}

void SettingsPage::snd(const Json& sound) {
    store_.settings()["sound"] = sound;
    store_.save();
    if (sound.is_string())
        play_preview(sound.get<std::string>(), 2200);
}

void SettingsPage::set_bg(const Json& mode) {
    auto apply = [this, mode] {
        store_.settings()["bg_mode"] = mode;
        store_.save();
        repaint_backdrop();
        QTimer::singleShot(120, this, [this] {
            if (page == "settings")
                show("settings");
        });
    };
    if (mode != "Image") {
        apply();
        return;
    }
    pick_picture(root, [self = QPointer<SettingsPage>(this), apply](const QString& path) {
        if (!self)
            return;
        if (path.isEmpty()) {
            // Cancelled: nothing stored, and the chips show the stored mode again.
            QTimer::singleShot(0, self, [self] {
                if (self->page == "settings")
                    self->show("settings");
            });
            return;
        }
        self->store_.settings()["bg_image"] = path.toStdString();
        apply();
    });
}

void SettingsPage::save_user() {
    if (!user_entry)
        return;
    store_.settings()["user"] = trimmed(user_entry->text().toStdString());
    store_.save();
    host_.repaint_header();
}

void SettingsPage::name_mode(const Json& mode) {
    store_.settings()["name_mode"] = mode;
    store_.save();
    host_.repaint_header();
    if (name_box)
        name_box->setVisible(mode == "custom");
}

void SettingsPage::save_cal() {
    if (!cal_entry)
        return;
    const QString text = cal_entry->text();
    // The stand-in, whole or partly edited, is not a link: the stored one stays.
    if (text.contains(QChar(0x25CF))) {
        if (text != LINK_STAND_IN)
            cal_entry->setText(setting_text(store_.settings(), "gcal_url").empty() ? QString()
                                                                                   : LINK_STAND_IN);
        return;
    }
    const std::string link = trimmed(text.toStdString());
    store_.settings()["gcal_url"] = link;
    store_.save();
    // The entry gives the link up once it is stored.
    cal_entry->setText(link.empty() ? QString() : LINK_STAND_IN);
}

void SettingsPage::do_sync() {
    save_cal();
    const std::string link = setting_text(store_.settings(), "gcal_url");
    if (trimmed(link).empty()) {
        set_line(gstat, "Paste the calendar link first.", ORANGE);
        return;
    }
    if (gcal_syncing)
        return;
    long long days = 0;
    try {
        days = gcal_days_of(store_.settings());
    } catch (const FeedError& e) {
        set_line(gstat, without_link(QString("Sync failed: ") + e.what(), link), RED);
        return;
    }
    if (!host_.begin_calendar_sync()) {
        set_line(gstat, "The calendar is being synced in the background; try again in a moment.", ORANGE);
        return;
    }
    set_line(gstat, "Syncing\u2026", MUTED);
    if (gstat)
        gstat->repaint();
    gcal_syncing = true;
    const LocalDateTime at = current();
    // The fetch runs on a worker so that the scheduler and any ringing popup go on;
    // the merge comes back to the UI thread, where the store lives.
    run_worker([this, link, days, at] {
        auto occurrences = std::make_shared<IcsRead>();
        auto failure = std::make_shared<std::string>();
        try {
            *occurrences = gcal_fetch(link, days, at);
        } catch (const FeedError& e) {
            *failure = e.what();
        } catch (const std::exception&) {
            *failure = "the calendar could not be read.";
        }
        post_to_ui([this, occurrences, failure, link] {
            gcal_syncing = false;
            host_.end_calendar_sync();
            if (failure->empty()) {
                try {
                    SyncCounts n = gcal_merge(store_, *occurrences, current(), ringing);
                    if (!n.saved) {
                        set_line(gstat, q("Not saved: " + store_.last_error()), RED);
                        return;
                    }
                    QString line = QString("%1 new, %2 updated, %3 removed  \u2022  %4")
                                       .arg(n.added)
                                       .arg(n.updated)
                                       .arg(n.removed)
                                       .arg(q(setting_text(store_.settings(), "gcal_last")));
                    line += sync_cut_note(n);
                    set_line(gstat, line, n.cut || n.too_complex ? ORANGE : GREEN);
                    set_status(QString("Google Calendar synced  \u2022  %1 new").arg(n.added));
                    return;
                } catch (const FeedError& e) {
                    *failure = e.what();
                }
            }
            set_line(gstat, without_link(q("Sync failed: " + *failure), link), RED);
        });
    });
}

void SettingsPage::do_clear() {
    ask(root, "Remove imported events",
        "Delete every alarm that came from Google Calendar?\n\nYour own alarms are not touched.",
        [this](bool yes) {
            if (!yes)
                return;
            const int n = gcal_clear(store_, ringing);
            if (n > 0 && !store_.last_error().empty()) {
                set_line(gstat, q("Not saved: " + store_.last_error()), RED);
                return;
            }
            int kept = 0;
            for (const auto& a : store_.alarms())
                if (!text_or(a, "gcal_key").empty())
                    ++kept;
            QString text = QString("Removed %1 imported alarms.").arg(n);
            // An alarm ringing now stays until its popup is answered.
            if (kept == 1)
                text += "  Kept 1 that is ringing now.";
            else if (kept > 1)
                text += QString("  Kept %1 that are ringing now.").arg(kept);
            set_line(gstat, text, ORANGE);
        });
}

void SettingsPage::save_src() {
    if (!src_entry)
        return;
    store_.settings()["update_source"] = trimmed(src_entry->text().toStdString());
    store_.save();
}

void SettingsPage::do_check() {
    save_src();
    const std::string source = setting_text(store_.settings(), "update_source");
    if (source.empty()) {
        set_line(ustat, "Set an update folder or link first.", ORANGE, true);
        return;
    }
    if (update_working || update_asking)
        return;
    set_line(ustat, CHECKING_TEXT, MUTED, true);
    if (ustat)
        ustat->repaint();
    update_working = true;
    RemoteOptions options;
    options.timeout = update_timeout;
    check_for_updates_async(
        this, source,
        [this, source](const UpdateReport& r) {
            update_working = false;
            if (r.kind != UpdateReport::Kind::Available) {
                set_line(ustat, q(r.text), tone_colour(r.tone), true);
                return;
            }
            // Answered later; a second check waits until then. Nothing is being
            // checked meanwhile, so the line no longer says so.
            set_line(ustat, QString(), MUTED, true);
            update_asking = true;
            ask(root, UPDATE_QUESTION_TITLE, q(update_question(r)),
                [this, source, remote = r.remote](bool yes) {
                    update_asking = false;
                    if (!yes) {
                        UpdateReport later = update_declined(remote);
                        set_line(ustat, q(later.text), tone_colour(later.tone), true);
                        return;
                    }
                    set_line(ustat, "Downloading\u2026", MUTED, true);
                    update_working = true;
                    install_update_async(this, source, [this](const UpdateReport& done) {
                        update_working = false;
                        if (done.kind == UpdateReport::Kind::Installed) {
                            really_quit();
                            return;
                        }
                        set_line(ustat, q(done.text), tone_colour(done.tone), true);
                    });
                });
        },
        options);
}

void SettingsPage::_toggle_startup() {
    try {
        if (startup_exists()) {
            remove_startup();
            set_status(STARTUP_REMOVED);
        } else {
            write_startup(platform::executable_path());
            set_status(STARTUP_ADDED);
        }
    } catch (const std::exception& e) {
        dialogs_.error(root, "Startup", QString("Could not change startup:\n") + e.what());
    }
    show("settings");
}

} // namespace tw
