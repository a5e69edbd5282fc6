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
#include "platform/platform.h"
#include "ringing/preview.h"
#include "ringing/sounds.h"

#include <QApplication>
#include <QFocusEvent>
#include <QTimer>
#include <array>
#include <memory>

namespace tw {

using namespace parts;

// Builds the Settings page as a column of cards and runs what its controls start. Controls read
// the store while a card is built, and their handlers write the setting back and save it. Syncing
// the calendar and checking for updates leave the UI thread or finish later, so flags on the page
// block a second start, and the result lands in a status label that may be gone by then. The
// calendar link stays in the store: the entry shows a run of mask characters in its place, and
// failure texts are stripped of it before they are shown.
const QString LINK_STAND_IN = QString(16, QChar(0x25CF));

QString without_link(QString text, const std::string& link) {
    const QString l = QString::fromStdString(trimmed(link));
    // Replacing an empty string would make Qt insert the neutral words around every character of
    // the message, so an empty link leaves text as it is.
    if (!l.isEmpty())
        text.replace(l, "(calendar link)", Qt::CaseInsensitive);
    return text;
}

namespace {

#ifdef _WIN32
// Both branches of this #ifdef define the same six names, so the cards below use them without
// asking for the platform. A name added to one branch is needed in the other too.
constexpr const char* STARTUP_TITLE = "Start with Windows";
constexpr const char* STARTUP_REMOVED = "Removed from Windows startup";
constexpr const char* STARTUP_ADDED = "Tockwell will start with Windows";
constexpr const char* FORCE_VOLUME_HELP = "Unmutes Windows and pushes the volume to 100% while ringing.";
constexpr const char* UPDATES_HELP =
    "Point every office PC at one shared folder (or a web link). Put the new "
    "Tockwell.exe and a version.txt there, and each PC updates itself.";
// After the escapes are resolved the folder reads \\fileserver\Tockwell on the page.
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

// A settings switch: its key, title and help line.
struct ToggleRow {
    // The key serves twice: it is the entry in the store's settings and, after "switch:", the
    // switch's object name. Renaming it would orphan the value a user has already stored.
    const char* key;
    const char* title;
    const char* sub;
};

// The order here is the order of the rows on the card. std::to_array takes the length from the
// list, so the loop in _ringing_card follows the extra Windows row by itself.
constexpr auto RINGING_TOGGLES = std::to_array<ToggleRow>({
    {"force_volume", "Force maximum volume", FORCE_VOLUME_HELP},
    {"fullscreen", "Full-screen takeover popup", "The alarm covers the whole screen instead of a window."},
    {"keep_on_top", "Always stay on top", "Re-lifts the popup every second so nothing can hide it."},
#ifdef _WIN32
    {"wake_for_alarms", "Wake the PC for alarms",
     "Wakes a sleeping PC for the next alarm. Needs Windows' \"Allow wake timers\" power option."},
#endif
});

// The colours are fixed to muted text on glass, so it suits labels that sit directly on a card.
// The caller still has to put the label into a layout.
QLabel* small(QWidget* parent, const QString& text, int size = 9) {
    return label(parent, text, size, MUTED, GLASS);
}

// Adds the line to parent's box itself, with 4 px above and below, so callers must not add the
// returned widget again. It lands at the current end of the box, which makes the place of the call
// its place on the card.
QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget does not paint its palette's window colour unless this is on; without it the
    // line would be invisible.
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

// A wrapped help line of the given width.
void help_text(QWidget* card, const QString& text, int width) {
    auto* help = small(card, text);
    // Wrapping has to be on before heightForWidth is asked below, since a label that does not wrap
    // has no height that depends on its width.
    help->setWordWrap(true);
    // A fixed size: the page's layout does not ask wrapped labels for their height.
    help->setFixedSize(S(width), help->heightForWidth(S(width)));
    box_of(card)->addWidget(help, 0, Qt::AlignLeft);
}

QFont button_font(bool bold) {
    return font_of(FS, 9, bold);
}

// A stored number as the whole number its chip holds; the default when unreadable.
Json whole(const Json& settings, const char* key) {
    return Json(setting_int(settings, key));
}

// The labels passed in are QPointers, which Qt clears when the widget is destroyed. A worker's
// answer that arrives after the page has been left or rebuilt therefore meets null here and is
// dropped. The font is set on each call, so bold from an earlier message does not linger.
void set_line(QLabel* line, const QString& text, const char* colour, bool bold = false) {
    if (!line)
        return;
    line->setText(text);
    line->setFont(font_of(FS, 9, bold));
    QPalette pal = line->palette();
    pal.setColor(QPalette::WindowText, qcolor(colour));
    line->setPalette(pal);
}

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when a tone is added. Muted, and a value outside the enum, end at the return below the switch.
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
    // The selection waits for the next turn of the event loop because a mouse click that gives the
    // focus goes on to place the cursor, which would undo a selection made here. The entry is the
    // timer's context, so nothing runs if it is destroyed first. Returning false lets the entry
    // handle the event as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::FocusIn)
            if (auto* entry = qobject_cast<QLineEdit*>(o); entry && entry->text() == LINK_STAND_IN)
                QTimer::singleShot(0, entry, [entry] { entry->selectAll(); });
        return false;
    }
};

// Imported alarms are recognised by a non-empty gcal_key, the same test do_clear uses. Without a
// stored gcal_last the count is not shown at all, even if such alarms exist.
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
// Each note starts with its own line break, so the result can be appended to the counts as it is.
// Both notes can apply at once, and a complete sync gives an empty string.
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

// Returns the row, which row() has already put into parent's layout. The switch starts from the
// stored flag, and the handler owns a copy of key, so it does not depend on how long the caller's
// pointer lives.
QWidget* SettingsPage::toggle(QWidget* parent, const char* key, const QString& title, const QString& sub) {
    auto [r, right] = row(parent, title, sub, GLASS);
    auto* sw = new Switch(right, GLASS, setting_flag(store_.settings(), key),
                          [this, key = std::string(key)](bool v) {
                              store_.settings()[key] = v;
                              // The status line confirms a save that worked; after a failed one
                              // the new value is still in the in-memory settings, but no success
                              // is reported.
                              if (store_.save())
                                  set_status("Settings saved");
                          });
    sw->setObjectName(QString("switch:") + key);
    box_of(right)->addWidget(sw);
    return r;
}

// Each card function appends to body's box, so the order of the calls is the order on the page.
// The stretch comes last to take up spare height, which keeps the cards at the top instead of
// spreading them out.
void SettingsPage::_page_settings() {
    const bool packaged = running_packaged(platform::executable_path());
    page_title(
        "Settings",
        QString("%1 %2  \u2022  %3 build").arg(APP_NAME, APP_VERSION, packaged ? "portable" : "script"));
    QWidget* body = scroll_area()->body;
    _ringing_card(body);
    _defaults_card(body);
    _backdrop_card(body);
    _app_card(body);
    _calendar_card(body);
    _updates_card(body);
    _about_card(body);
    box_of(body)->addStretch(1);
}

void SettingsPage::_ringing_card(QWidget* body) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    l->addWidget(caption(c, "WHEN AN ALARM RINGS", TEAL));
    l->addSpacing(4);
    for (size_t i = 0; i < RINGING_TOGGLES.size(); ++i) {
        // Lines go between rows and not above the first: four rows get three dividers, three rows
        // get two.
        if (i > 0)
            divider(c);
        toggle(c, RINGING_TOGGLES[i].key, RINGING_TOGGLES[i].title, RINGING_TOGGLES[i].sub);
    }
}

void SettingsPage::_defaults_card(QWidget* body) {
    const Json& s = store_.settings();
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    l->addWidget(caption(c, "DEFAULT SNOOZE DURATION"));
    l->addSpacing(8);
    auto* snooze = snooze_chips(c, whole(s, "snooze_minutes"), [this](const Json& v) {
        store_.settings()["snooze_minutes"] = v;
        if (store_.save())
            set_status("Default snooze saved");
    });
    snooze->setObjectName("chips:snooze_minutes");
    l->addWidget(snooze);
    l->addSpacing(16);
    l->addWidget(caption(c, "DEFAULT ALARM SOUND"));
    l->addSpacing(8);
    // The chips are the names in ALARM_SOUNDS, and the stored name picks the chosen one. A pick
    // goes to snd, which stores the sound and also plays it.
    l->addWidget(setting_chips(c, "sound", name_chips(ALARM_SOUNDS), Json(setting_text(s, "sound")),
                               [this](const Json& v) { snd(v); }));
}

void SettingsPage::_backdrop_card(QWidget* body) {
    const Json& s = store_.settings();
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    l->addWidget(caption(c, "BACKGROUND", TEAL));
    l->addSpacing(8);
    std::vector<ChipOption> modes = name_chips(BACKDROPS);
    // "Image" is the stored value and "My picture…" just its label. It is not in BACKDROPS because
    // it needs a file as well, which pick_backdrop asks for.
    modes.emplace_back(Json("Image"), "My picture\u2026");
    l->addWidget(setting_chips(
        c, "bg_mode", modes, Json(setting_text(s, "bg_mode")), [this](const Json& v) { pick_backdrop(v); },
        6));
    const std::string image = setting_text(s, "bg_image");
    // The path stays stored when another backdrop is chosen, so the mode is tested too; otherwise
    // the card would name a picture that is not in use. The label shows the file name without its
    // folders.
    if (setting_text(s, "bg_mode") == "Image" && !image.empty()) {
        l->addSpacing(8);
        auto* name = small(c, q(std::filesystem::path(image).filename().string()), 8);
        name->setObjectName("bg_file");
        l->addWidget(name);
    }
    // Makes a handler for one key, shared by blur and dim. The inner lambda keeps the key pointer,
    // so it must be a string literal or live as long as the chips. The value is stored before the
    // repaint is asked for.
    auto repaint_after = [this](const char* key) {
        return [this, key](const Json& v) {
            store_.settings()[key] = v;
            store_.save();
            repaint_backdrop();
        };
    };
    l->addSpacing(14);
    l->addWidget(caption(c, "BLUR"));
    l->addSpacing(6);
    // The chip's value is the number and the text is just its label: 0 reads "off", 14 reads "14".
    const auto blurs = number_chips(std::array{0, 6, 14, 24, 40},
                                    [](int v) { return v == 0 ? std::string("off") : std::to_string(v); });
    l->addWidget(setting_chips(c, "bg_blur", blurs, whole(s, "bg_blur"), repaint_after("bg_blur")));
    l->addSpacing(14);
    l->addWidget(caption(c, "DIM  \u2014  higher keeps buttons and text clearer"));
    l->addSpacing(6);
    // The percent sign is in the label only: picking "55%" stores the number 55.
    const auto dims =
        number_chips(std::array{25, 40, 55, 70, 85}, [](int v) { return std::to_string(v) + "%"; });
    l->addWidget(setting_chips(c, "bg_dim", dims, whole(s, "bg_dim"), repaint_after("bg_dim")));
}

void SettingsPage::_app_card(QWidget* body) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    l->addWidget(caption(c, "APP", TEAL));
    l->addSpacing(4);
    toggle(c, "click_sound", "Button click sound", "A small tick when you press a control.");
    divider(c);
    toggle(c, "close_to_tray", "Keep running in the background", close_to_tray_help());
    divider(c);
    _startup_row(c);
    divider(c);
    l->addSpacing(10);
    _greeting_name(c);
}

void SettingsPage::_startup_row(QWidget* card) {
    auto [r, right] = row(card, STARTUP_TITLE, "Added automatically the first time it runs.", GLASS);
    (void)r;
    // Read while the row is built, and it decides the button's word and colours together: "Remove"
    // in red on glass when the entry exists, "Add" on teal when it does not. _toggle_startup shows
    // the page again so that this is read afresh.
    const bool exists = startup_exists();
    const QFont bold = button_font(true);
    auto* start = new RButton(
        right, exists ? "Remove" : "Add", [this] { _toggle_startup(); }, GLASS, exists ? GLASS_HI : TEAL,
        exists ? RED : INK_ON_ACCENT, &bold, 16, 8);
    start->setObjectName("startup");
    box_of(right)->addWidget(start);
}

void SettingsPage::_greeting_name(QWidget* card) {
    auto* l = box_of(card);
    l->addWidget(caption(card, "GREETING NAME  (shown in the header)"));
    l->addSpacing(8);
    const std::string mode = setting_text(store_.settings(), "name_mode");
    std::vector<ChipOption> names{
        {Json("account"), "PC user  (" + account_name() + ")"},
        {Json("pc"), "Computer name  (" + pc_name() + ")"},
        {Json("custom"), "Custom"},
    };
    l->addWidget(setting_chips(
        card, "name_mode", names, Json(mode), [this](const Json& v) { name_mode(v); }, 3));
    // The box is built in every mode and merely hidden unless the mode is "custom". That lets
    // name_mode reveal the entry at once, without building the page again.
    name_box = new QWidget(card);
    auto* nl = vbox(name_box);
    // The gap above the entry belongs to the box, so it disappears along with it when the box is
    // hidden.
    nl->setContentsMargins(0, 10, 0, 0);
    user_entry = setting_entry(name_box, "user", q(setting_text(store_.settings(), "user")), nullptr,
                               "Greeting name", &SettingsPage::save_user);
    nl->addWidget(user_entry);
    l->addWidget(name_box);
    name_box->setVisible(mode == "custom");
}

void SettingsPage::_calendar_card(QWidget* body) {
    const Json& s = store_.settings();
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    auto* cal_cap = caption(c, "GOOGLE CALENDAR", TEAL);
    l->addWidget(cal_cap);
    l->addSpacing(6);
    help_text(c,
              "In Google Calendar open the calendar's \u22EE menu \u203A Settings \u203A "
              "\"Secret address in iCal format\" and paste that link here. Every event then "
              "shows up as an alarm - no sign-in needed on this PC.",
              640);
    l->addSpacing(10);
    // The link is a secret: the entry shows masks only, and holds a stand-in
    // for a stored link rather than the link itself.
    cal_entry = setting_entry(c, "gcal_url", setting_text(s, "gcal_url").empty() ? QString() : LINK_STAND_IN,
                              cal_cap, "Secret calendar link", &SettingsPage::save_cal);
    cal_entry->setEchoMode(QLineEdit::Password);
    // The filter is a child of the entry, so Qt deletes it together with the entry.
    cal_entry->installEventFilter(new SelectStandIn(cal_entry));
    l->addWidget(cal_entry);
    l->addSpacing(14);
    l->addWidget(caption(c, "RING THIS LONG BEFORE THE EVENT"));
    l->addSpacing(6);
    // The value is the lead in minutes: 0 is labelled "at start" and 15 is labelled "15 min".
    const auto leads = number_chips(std::array{0, 5, 10, 15, 30, 60}, [](int m) {
        return m == 0 ? std::string("at start") : std::to_string(m) + " min";
    });
    l->addWidget(setting_chips(c, "gcal_lead", leads, whole(s, "gcal_lead"), stored("gcal_lead")));
    l->addSpacing(14);
    // The page can be built while a sync is still running. The flag lives on the page object
    // rather than in the label, so the new label takes up the running state; _sync_finished later
    // writes its result there.
    gstat = small(c, gcal_syncing ? QString("Syncing\u2026") : gstat_text(store_));
    gstat->setObjectName("gstat");
    l->addWidget(gstat);
    l->addSpacing(8);
    l->addWidget(_sync_buttons(c));
}

QWidget* SettingsPage::_sync_buttons(QWidget* card) {
    auto* buttons = new QWidget(card);
    auto* bl = hbox(buttons, 0);
    const QFont bold = button_font(true), plain = button_font(false);
    auto* sync = new RButton(
        buttons, "Sync now", [this] { do_sync(); }, GLASS, TEAL, INK_ON_ACCENT, &bold, 16, 9);
    sync->setObjectName("sync_now");
    bl->addWidget(sync);
    bl->addSpacing(8);
    auto* clear = new RButton(
        buttons, "Remove imported", [this] { do_clear(); }, GLASS, GLASS_HI, RED, &plain, 14, 9);
    clear->setObjectName("remove_imported");
    bl->addWidget(clear);
    // Has to come after the two buttons: the switch row takes the width that is left over in the
    // box.
    switch_row(buttons, "gcal_auto", "  Sync automatically");
    return buttons;
}

void SettingsPage::_updates_card(QWidget* body) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    auto* src_cap = caption(c, "UPDATES", TEAL);
    l->addWidget(src_cap);
    l->addSpacing(6);
    help_text(c, UPDATES_HELP, 620);
    l->addSpacing(10);
    src_entry = setting_entry(c, "update_source", q(setting_text(store_.settings(), "update_source")),
                              src_cap, "Update source", &SettingsPage::save_src);
    l->addWidget(src_entry);
    l->addSpacing(6);
    l->addWidget(small(c, UPDATES_EXAMPLE, 8));
    l->addSpacing(10 + 2);
    // While a check or install is running, a newly built label starts with the checking text;
    // otherwise it stays empty until do_check has something to say.
    ustat = label(c, update_working ? QString(CHECKING_TEXT) : QString(), 9, TEAL, GLASS, FS, true);
    ustat->setObjectName("ustat");
    l->addWidget(ustat);
    l->addSpacing(8);
    auto* buttons = new QWidget(c);
    hbox(buttons, 0);
    const QFont bold = button_font(true);
    auto* check = new RButton(
        buttons, "Check for updates", [this] { do_check(); }, GLASS, TEAL, INK_ON_ACCENT, &bold, 16, 9);
    check->setObjectName("check_updates");
    box_of(buttons)->addWidget(check);
    switch_row(buttons, "auto_update", "  Check on every start");
    l->addWidget(buttons);
}

void SettingsPage::_about_card(QWidget* body) {
    // The holder leaves 18 px below this card instead of the usual 6, which gives the last card
    // some room at the end of the page.
    QWidget* c = add_card(body, {}, {6, 6, 6, 18})->body;
    auto* l = box_of(c);
    l->addWidget(small(c, "Data file:  " + q(store_.file().string()), 8), 0, Qt::AlignLeft);
    l->addSpacing(8);
    l->addWidget(
        label(c, QString("%1 %2  \u2022  %3").arg(APP_NAME, APP_VERSION, BRAND), 9, TEAL, GLASS, FS, true), 0,
        Qt::AlignLeft);
    l->addSpacing(10);
    const QFont bold = button_font(true);
    auto* quit = new RButton(
        c, "Quit Tockwell completely", [this] { really_quit(); }, GLASS, RED, "#20090c", &bold, 16, 9);
    quit->setObjectName("quit");
    quit->setToolTip("Quit Tockwell completely (Ctrl+Q asks first)");
    l->addWidget(quit, 0, Qt::AlignLeft);
}

// The returned handler keeps the key pointer and makes no copy, so key must outlive the control.
// The callers here pass string literals, which do.
std::function<void(const Json&)> SettingsPage::stored(const char* key) {
    return [this, key](const Json& v) {
        store_.settings()[key] = v;
        store_.save();
    };
}

ChipBar* SettingsPage::setting_chips(QWidget* parent, const char* key, std::vector<ChipOption> options,
                                     const Json& value, std::function<void(const Json&)> on_pick,
                                     int per_row) {
    auto* chips = new ChipBar(parent, GLASS, std::move(options), value, std::move(on_pick), TEAL, per_row);
    chips->setObjectName(QString("chips:") + key);
    return chips;
}

// The handler is connected to editingFinished, which Qt emits on Enter as well as on losing the
// focus. It can therefore run again for text already stored, and on_done has to put up with that.
QLineEdit* SettingsPage::setting_entry(QWidget* parent, const char* name, const QString& text, QLabel* cap,
                                       const QString& spoken, void (SettingsPage::*on_done)()) {
    QLineEdit* entry = field(parent, text, GLASS_HI);
    entry->setObjectName(name);
    label_entry(entry, cap, spoken);
    entry->setTextMargins(0, 7, 0, 7);
    connect(entry, &QLineEdit::editingFinished, this, on_done);
    return entry;
}

void SettingsPage::switch_row(QWidget* buttons, const char* key, const QString& title) {
    auto [r, right] = row(buttons, title, {}, GLASS);
    auto* sw = new Switch(right, GLASS, setting_flag(store_.settings(), key), stored(key));
    sw->setObjectName(QString("switch:") + key);
    box_of(right)->addWidget(sw);
    box_of(buttons)->setStretchFactor(r, 1); // row() put it into the layout
}

// The choice is stored even if it is not a string, but a preview needs a name to play. It plays
// whether or not the save succeeded.
void SettingsPage::snd(const Json& sound) {
    store_.settings()["sound"] = sound;
    store_.save();
    if (sound.is_string())
        play_preview(sound.get<std::string>(), 2200);
}

void SettingsPage::pick_backdrop(const Json& mode) {
    // Shared by both paths below. It holds its own copy of mode, because the picture dialog's
    // answer comes after this method's argument may be gone.
    auto apply = [this, mode] {
        store_.settings()["bg_mode"] = mode;
        store_.save();
        repaint_backdrop();
        // Showing the page again brings the picture's file name on the card up to date. The user
        // may have moved to another page during the 120 ms, so the page is tested when the timer
        // fires; calling show without that would pull them back.
        QTimer::singleShot(120, this, [this] {
            if (page == "settings")
                show("settings");
        });
    };
    if (mode != "Image") {
        apply();
        return;
    }
    // The answer may arrive after the page is destroyed. apply holds a plain this, so the check of
    // self has to come before anything else in the callback.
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
        // The path goes in before apply runs, so the one save there writes picture and mode
        // together and the repaint finds both.
        self->store_.settings()["bg_image"] = path.toStdString();
        apply();
    });
}

// An emptied entry is stored as an empty name. The header is repainted after the setting is
// written because it shows this name.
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

// Stores the entry, checks link and settings, claims the calendar, then fetches on a worker and
// finishes in _sync_finished. The checks that can fail come before the claim, so their early
// returns have nothing to release.
void SettingsPage::do_sync() {
    save_cal();
    // Taken from the store because the entry holds masks by now. This copy goes along with the
    // worker and comes back to _sync_finished, so a link changed meanwhile does not affect the
    // running sync.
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
    // Claims the calendar against the background sync. Once this succeeds, end_calendar_sync must
    // follow; _sync_finished calls it, so the worker has to post back after a failure too.
    if (!host_.begin_calendar_sync()) {
        set_line(gstat, "The calendar is being synced in the background; try again in a moment.", ORANGE);
        return;
    }
    set_line(gstat, "Syncing\u2026", MUTED);
    // Paints the line at once instead of waiting for the event loop to get to it.
    if (gstat)
        gstat->repaint();
    gcal_syncing = true;
    const LocalDateTime at = current();
    // The fetch runs on a worker so that the scheduler and any ringing popup go on;
    // the merge comes back to the UI thread, where the store lives.
    run_worker([this, link, days, at] {
        // The results are held by shared pointers so that they outlive the worker's function and
        // travel with the one posted to the UI thread. An empty failure string means the fetch
        // succeeded.
        auto occurrences = std::make_shared<IcsRead>();
        auto failure = std::make_shared<std::string>();
        try {
            *occurrences = gcal_fetch(link, days, at);
        } catch (const FeedError& e) {
            *failure = e.what();
        } catch (const std::exception&) {
            *failure = "the calendar could not be read.";
        }
        post_to_ui([this, occurrences, failure, link] { _sync_finished(*occurrences, *failure, link); });
    });
}

// failure is taken by value because it is reused: an error thrown by the merge is put into it and
// shown by the same last line as a failed fetch.
void SettingsPage::_sync_finished(const IcsRead& occurrences, std::string failure, const std::string& link) {
    // Flag and claim are released before the merge, so none of the returns below can leave syncing
    // blocked.
    gcal_syncing = false;
    host_.end_calendar_sync();
    if (failure.empty()) {
        try {
            SyncCounts n = gcal_merge(store_, occurrences, current(), ringing);
            // The merge ran but could not be written to disk, so the store's own error is shown in
            // place of the counts, and no success goes to the status line.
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
            // Orange marks a sync that worked but left something out, as the appended note
            // explains; green means neither limit was met.
            set_line(gstat, line, n.cut || n.too_complex ? ORANGE : GREEN);
            set_status(QString("Google Calendar synced  \u2022  %1 new").arg(n.added));
            return;
        } catch (const FeedError& e) {
            failure = e.what();
        }
    }
    set_line(gstat, without_link(q("Sync failed: " + failure), link), RED);
}

void SettingsPage::do_clear() {
    ask(root, "Remove imported events",
        "Delete every alarm that came from Google Calendar?\n\nYour own alarms are not touched.",
        [this](bool yes) {
            if (!yes)
                return;
            const int n = gcal_clear(store_, ringing);
            // The store's last error counts only when something was removed. With nothing removed
            // there is no change to report as unsaved, and the text below says 0.
            if (n > 0 && !store_.last_error().empty()) {
                set_line(gstat, q("Not saved: " + store_.last_error()), RED);
                return;
            }
            int kept = 0;
            // Whatever still carries a gcal_key after the clearing was kept. With 4 removed and 1
            // left the line reads "Removed 4 imported alarms.  Kept 1 that is ringing now."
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
    // The entry may still hold text that has not been stored, so it is saved first and the source
    // is then read back in its trimmed form.
    save_src();
    const std::string source = setting_text(store_.settings(), "update_source");
    if (source.empty()) {
        set_line(ustat, "Set an update folder or link first.", ORANGE, true);
        return;
    }
    // Two flags cover two waits: update_working while a worker checks or installs, update_asking
    // while the question is open and no worker runs. Testing just the first would allow a second
    // question on top of the first.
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
            // Cleared before the outcome is looked at, so a report of any kind lets a later check
            // start.
            update_working = false;
            // Anything other than an available update ends here, with the report's own text and
            // tone on the line.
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
                    // Set again because the check has already cleared it; the install is a second
                    // wait, and do_check must refuse to start during it.
                    update_working = true;
                    install_update_async(this, source, [this](const UpdateReport& done) {
                        update_working = false;
                        // A finished install quits the program instead of writing a line. Any
                        // other outcome leaves it running and shows why, with the flag already
                        // cleared so the user can try again.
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

// Asks for the startup entry's present state at the click rather than going by the button's word.
// Success is told in the status line and failure in a dialog.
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
    // Runs after success and failure alike, so the button's word and colours match the state that
    // was actually reached.
    show("settings");
}

} // namespace tw
