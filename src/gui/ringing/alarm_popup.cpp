/*
 * Shows one firing alarm in a window of its own that rings, flashes and refuses to close until the
 * task is confirmed or snoozed. The constructor builds and shows the window, covers the other
 * screens, starts three timer chains (_blink, _keep_top, _tick) and then the sound. The chains
 * re-arm themselves and stop once _alive is false. _finish() and _snooze() look the stored alarm
 * up by id, update it unless this is a test ring, and end in _close(). That method clears _alive
 * first, because the timers, the covers, the keyboard grab and closeEvent() depend on it.
 */
#include "ringing/alarm_popup.h"

#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/forms.h"
#include "host/brand.h"
#include "host/foreground.h"
#include "host/host.h"
#include "look/colour.h"
#include "look/palette.h"
#include "look/vector_glass.h"
#include "model/alarm_changes.h"
#include "model/rules.h"
#include "model/settings.h"
#include "model/text.h"
#include "model/text_format.h"
#include "ringing/cover.h"
#include "ringing/ringer.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace tw {

namespace {

// Colours go through the palette because _blink() reads a label's Window colour back to decide
// whether it belongs to the flashing background.
void set_fill(QWidget* w, const std::string& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, qcolor(colour));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void set_ink(QWidget* w, const std::string& colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, qcolor(colour));
    w->setPalette(pal);
}

// A container with a box layout and the given margins.
template <typename Box> std::pair<QWidget*, Box*> frame(QWidget* parent, int l, int t, int r, int b) {
    // The widget belongs to parent and the layout to the widget, so the caller frees neither. It
    // starts in BG_DEEP; a caller that wants it to flash has to add it to _flash as well.
    auto* w = new QWidget(parent);
    set_fill(w, BG_DEEP);
    auto* lay = new Box(w);
    lay->setContentsMargins(l, t, r, b);
    lay->setSpacing(0);
    return {w, lay};
}

bool under_xwayland() {
    // Worked out on the first call and kept, so that call must come after the QGuiApplication
    // exists. An X11 platform plugin together with a set WAYLAND_DISPLAY is taken to mean an X
    // server running inside a Wayland session.
    static const bool yes =
        QGuiApplication::platformName() == "xcb" && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    return yes;
}

} // namespace

AlarmPopup::AlarmPopup(Host& app, const Json& alarm, bool test_ring, std::optional<LocalDateTime> due)
    : QWidget(nullptr, Qt::Window), fired_at(app.current()), app_(app), id_(text_or(alarm, "id")),
      title_(text_or(alarm, "title")), test_ring_(test_ring), due_(due) {
    // The window has no parent and deletes itself, here or through deleteLater() in _close(), so
    // it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("alarm_popup");
    const Priority& p = priority_or(text_or(alarm, "priority"), "High");
    // Colour and blink time are needed before _build(), whose rows take pri for their borders and
    // texts.
    pri = std::string(p.colour);
    blink_ms = p.blink_ms;
    setWindowTitle(QString("%1 - %2").arg(APP_NAME, title_.empty() ? QString("Reminder")
                                                                   : QString::fromStdString(title_)));
    set_fill(this, BG_DEEP);

    const Json& s = app.store().settings();
    // Set before the window is first shown, since Qt hides a visible window when its flags change;
    // _keep_top() has to call show() again for that reason.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    _build(alarm);
    // The screen the user works on; every other one gets a cover.
    QScreen* where = alarm_screen(app.window());
    if (where)
        setScreen(where);
    const QPoint origin = where ? where->geometry().topLeft() : QPoint(0, 0);
    if (setting_flag(s, "fullscreen")) {
        // The geometry is set first so that full screen opens on the chosen screen.
        if (where)
            setGeometry(where->geometry());
        showFullScreen();
    } else {
        resize(1000, 680);
        // Offset from the chosen screen's corner, not from the whole desktop's: on a screen that
        // starts at x = 1920, y = 0 the window opens at 2000, 50.
        move(origin + QPoint(80, 50));
        show();
    }
    // Runs after the window is shown, because it leaves out the screen the popup is on.
    update_covers();
    // Screens plugged in or out while it rings: checked once Qt has settled them.
    const auto recheck = [this] { QTimer::singleShot(0, this, &AlarmPopup::update_covers); };
    connect(qApp, &QGuiApplication::screenAdded, this, recheck);
    connect(qApp, &QGuiApplication::screenRemoved, this, recheck);

    // These are first delays; each method sets its own next shot and stops doing so once _alive is
    // false.
    QTimer::singleShot(120, this, &AlarmPopup::_blink);
    QTimer::singleShot(250, this, &AlarmPopup::_keep_top);
    QTimer::singleShot(1000, this, &AlarmPopup::_tick);

    // Both values are stored before ring(), which reads them and can then be called again without
    // the alarm at hand.
    sound_ = text_or(alarm, "sound", setting_default("sound").get<std::string>());
    force_volume_ = setting_flag(s, "force_volume");
    ring();
    bring_to_front(this);
    // Typing goes straight into the note; Tab reaches the buttons.
    note_entry->setFocus(Qt::ActiveWindowFocusReason);
}

void AlarmPopup::_build(const Json& alarm) {
    // Has to come first: it creates inner, the parent of the four rows added below it.
    QVBoxLayout* il = _frames();
    il->addWidget(_head_row(alarm));
    il->addWidget(_body(alarm), 1);
    il->addWidget(_action_row(alarm));
    il->addWidget(_footer());
}

QVBoxLayout* AlarmPopup::_frames() {
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    outer = new QWidget(this);
    outer->setObjectName("outer");
    set_fill(outer, pri);
    top->addWidget(outer);
    auto* ol = new QVBoxLayout(outer);
    // The 7 pixel margin leaves a strip of outer visible around inner, which makes the coloured
    // border. outer stays out of _flash because _blink() gives it the opposite phase.
    ol->setContentsMargins(7, 7, 7, 7);
    inner = new QWidget(outer);
    inner->setObjectName("inner");
    set_fill(inner, BG_DEEP);
    ol->addWidget(inner);
    _flash.push_back(inner);
    auto* il = new QVBoxLayout(inner);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    return il;
}

QWidget* AlarmPopup::_head_row(const Json& alarm) {
    auto [head, hl] = frame<QHBoxLayout>(inner, 52, 24, 52, 0);
    _flash.push_back(head);
    head_lbl = label(head, "TOCKWELL", 15, pri, BG_DEEP, FS, true);
    head_lbl->setObjectName("head");
    const std::string pri_name = std::string(priority_or(text_or(alarm, "priority"), "High").name);
    hl->addWidget(head_lbl, 0, Qt::AlignLeft | Qt::AlignVCenter);
    hl->addStretch(1);
    count_lbl = label(head, {}, 10, MUTED, BG_DEEP, FS, true);
    count_lbl->setObjectName("count");
    count_lbl->setContentsMargins(0, 0, 24, 0);
    // Stays hidden until set_stack_place() reports more than one popup.
    count_lbl->hide();
    hl->addWidget(count_lbl, 0, Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(
        label(head, QString::fromStdString(upper(pri_name) + "  PRIORITY"), 10, MUTED, BG_DEEP, FS, true), 0,
        Qt::AlignRight | Qt::AlignVCenter);
    return head;
}

QWidget* AlarmPopup::_body(const Json& alarm) {
    auto [body, bl] = frame<QVBoxLayout>(inner, 52, 4, 52, 0);
    _flash.push_back(body);
    // The time the alarm is set for; the present time stands in when the record gives none.
    const LocalDateTime when = alarm_dt(alarm).value_or(app_.current());
    bl->addWidget(_clock_row(body, when));
    auto* date = label(body, QString::fromStdString(long_date(when)), 13, TEXT_DIM, BG_DEEP);
    date->setObjectName("date");
    date->setContentsMargins(0, 0, 0, 12);
    bl->addWidget(date);
    bl->addWidget(_chip_row(body, alarm));

    title_lbl = label(body, title_.empty() ? QString("Reminder") : QString::fromStdString(title_), 28, TEXT,
                      BG_DEEP, FD);
    title_lbl->setObjectName("title");
    title_lbl->setWordWrap(true);
    title_lbl->setMaximumWidth(1150);
    title_lbl->setContentsMargins(0, 12, 0, 4);
    bl->addWidget(title_lbl);

    const std::string location = text_or(alarm, "location");
    if (!location.empty()) {
        auto* l = label(body, "\u25CE  " + QString::fromStdString(location), 12, TEAL, BG_DEEP);
        l->setObjectName("location");
        l->setContentsMargins(0, 0, 0, 4);
        bl->addWidget(l);
    }
    bl->addWidget(_details_card(body, alarm));
    bl->addWidget(_note_row(body));
    bl->addStretch(1);
    return body;
}

QWidget* AlarmPopup::_clock_row(QWidget* body, LocalDateTime when) {
    auto [clock_row, cl] = frame<QHBoxLayout>(body, 0, 0, 0, 0);
    _flash.push_back(clock_row);
    auto* big = label(clock_row, QString::fromStdString(clock_text(when)), 52, TEXT, BG_DEEP, FD);
    big->setObjectName("time12");
    auto* small = label(clock_row, "   /   " + QString::fromStdString(format_time(when, "%H:%M")), 20, MUTED,
                        BG_DEEP, FD);
    small->setObjectName("time24");
    small->setContentsMargins(0, 24, 0, 0);
    cl->addWidget(big, 0, Qt::AlignTop);
    cl->addWidget(small, 0, Qt::AlignTop);
    cl->addStretch(1);
    return clock_row;
}

QWidget* AlarmPopup::_chip_row(QWidget* body, const Json& alarm) {
    auto [chip_row, chl] = frame<QHBoxLayout>(body, 0, 0, 0, 0);
    _flash.push_back(chip_row);
    // A chip is filled with a darkened shade of its own colour rather than BG_DEEP, which is how
    // _blink() tells it from a plain label and leaves it alone.
    auto add_chip = [&](const std::string& text, const std::string& colour) {
        auto* c = label(chip_row, QString::fromStdString(text), 10, colour, shade(colour, 0.3), FS, true);
        c->setObjectName("chip");
        c->setContentsMargins(0, 5, 0, 5);
        chl->addWidget(c);
        chl->addSpacing(8);
    };
    const std::string cat = text_or(alarm, "category", "Other");
    const Category& look = CAT_MAP(cat);
    add_chip("  " + std::string(look.glyph) + "  " + cat + "  ", std::string(look.colour));
    // A missing repeat counts as "Once", and "Once" gets no chip.
    const std::string repeat = text_or(alarm, "repeat", "Once");
    if (repeat != "Once")
        add_chip("  \u21BA " + repeat + "  ", MUTED);
    chl->addStretch(1);
    return chip_row;
}

QWidget* AlarmPopup::_details_card(QWidget* body, const Json& alarm) {
    // _blink() finds the card again by the object name set below, so the two names have to stay
    // the same.
    auto* card = new Card(body, BG_DEEP, POPUP_CARD, BORDER, 20, 24, 18);
    card->setObjectName("details_card");
    auto* kl = new QVBoxLayout(card->body);
    kl->setContentsMargins(0, 0, 0, 0);
    kl->setSpacing(0);
    kl->addWidget(label(card->body, "WHY THIS ALARM WAS SET", 9, pri, POPUP_CARD, FS, true));
    const std::string details = text_or(alarm, "details");
    auto* dl = label(card->body,
                     details.empty() ? QString("(no extra details added)") : QString::fromStdString(details),
                     13, TEXT, POPUP_CARD);
    dl->setObjectName("details");
    dl->setWordWrap(true);
    dl->setMaximumWidth(1080);
    dl->setContentsMargins(0, 8, 0, 0);
    kl->addWidget(dl);
    // Kept apart from the label because _tick() rebuilds the whole line from it every second;
    // adding to the label's own text would make it grow.
    if (auto created = parse_iso(text_or(alarm, "created")))
        meta = "Set on " + QString::fromStdString(format_time(*created, "%d %b %Y, %I:%M %p"));
    pending_lbl = label(card->body, meta, 9, MUTED, POPUP_CARD);
    pending_lbl->setObjectName("pending");
    pending_lbl->setContentsMargins(0, 12, 0, 0);
    kl->addWidget(pending_lbl);
    // The line appears when the caller passed a due time and late_line() has something to say
    // about the gap between it and the moment the popup was made; otherwise no label is created.
    if (due_) {
        if (const std::string late = late_line(*due_, fired_at); !late.empty()) {
            late_lbl = label(card->body, QString::fromStdString(late), 10, pri, POPUP_CARD, FS, true);
            late_lbl->setObjectName("late");
            late_lbl->setContentsMargins(0, 4, 0, 0);
            kl->addWidget(late_lbl);
        }
    }
    // A plain holder without a fill gives the card its outer margins, so the body's flashing
    // colour shows through around it.
    auto* holder = new QWidget(body);
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 10, 0, 6);
    hl->addWidget(card);
    return holder;
}

QWidget* AlarmPopup::_note_row(QWidget* body) {
    auto [note_row, nl] = frame<QVBoxLayout>(body, 0, 4, 0, 6);
    _flash.push_back(note_row);
    auto* caption = label(note_row, "Note before closing (optional)", 9, MUTED, BG_DEEP);
    caption->setContentsMargins(0, 0, 0, 5);
    nl->addWidget(caption);
    // What is typed here is read by _finish() alone; snoozing does not store it.
    note_entry = field(note_row, {}, POPUP_CARD);
    note_entry->setObjectName("note");
    label_entry(note_entry, caption, "Note before closing (optional)");
    note_entry->setTextMargins(4, 8, 4, 8);
    nl->addWidget(note_entry);
    return note_row;
}

QWidget* AlarmPopup::_action_row(const Json& alarm) {
    auto [actions, al] = frame<QHBoxLayout>(inner, 52, 2, 52, 10);
    _flash.push_back(actions);
    const QFont done_font(FS, 14, QFont::Bold), snooze_font(FS, 12, QFont::Bold), mute_font(FS, 11);
    auto* done = new RButton(
        actions, "\u2713   MARK AS DONE", [this] { _done(); }, BG_DEEP, TEAL, INK_ON_ACCENT, &done_font, 34,
        15);
    done->setObjectName("done");
    // Buttons are collected so that _blink() can repaint the colour behind their rounded corners;
    // a new button in this row has to be added too.
    buttons.push_back(done);
    al->addWidget(done);
    if (flag_of(alarm, "snooze_on", true)) {
        // Without a stored number the first choice is 5 minutes, so the row offers 5 and 15. A
        // missing snooze_on counts as on.
        const int m = static_cast<int>(int_of(alarm, "snooze_min").value_or(5));
        al->addSpacing(10);
        for (int minutes : {m, 15}) {
            auto* b = new RButton(
                actions, QString("Snooze %1 min").arg(minutes), [this, minutes] { _snooze(minutes); },
                BG_DEEP, GLASS_HI, TEXT, &snooze_font, 22, 15);
            b->setObjectName("snooze");
            buttons.push_back(b);
            al->addWidget(b);
            al->addSpacing(10);
        }
    }
    al->addStretch(1);
    mute_btn = new RButton(
        actions, "Silence sound", [this] { _silence(); }, BG_DEEP, GLASS_LO, MUTED, &mute_font, 18, 15);
    mute_btn->setObjectName("silence");
    buttons.push_back(mute_btn);
    al->addWidget(mute_btn);
    return actions;
}

QWidget* AlarmPopup::_footer() {
    auto [footer, fl] = frame<QHBoxLayout>(inner, 52, 0, 52, 18);
    _flash.push_back(footer);
    // _nope() later writes its answer into this same label.
    warn_lbl =
        label(footer, "This window will not close until you confirm the task.", 10, pri, BG_DEEP, FS, true);
    warn_lbl->setObjectName("warning");
    fl->addWidget(warn_lbl, 0, Qt::AlignLeft | Qt::AlignVCenter);
    fl->addStretch(1);
    fl->addWidget(label(footer, BRAND, 9, MUTED, BG_DEEP), 0, Qt::AlignRight | Qt::AlignVCenter);
    return footer;
}

// The covers are not given the popup as parent, and their callback captures this, so they must not
// outlive it. A cover that is already gone is a null QPointer, and deleting null does nothing.
AlarmPopup::~AlarmPopup() {
    for (auto& c : covers_)
        delete c.data();
}

std::vector<AlarmCover*> AlarmPopup::covers() const {
    std::vector<AlarmCover*> out;
    for (const auto& c : covers_)
        if (c)
            out.push_back(c);
    return out;
}

// Matches the covers to the present screens: first drops those that no longer fit, then adds one
// for each bare screen. With the popup on A and covers on B and C, swapping C for D deletes C's
// cover, keeps B's and makes one for D. Once _alive is false it just removes them all.
void AlarmPopup::update_covers() {
    QScreen* own = screen();
    std::erase_if(covers_, [&](QPointer<AlarmCover>& c) {
        // A cover is kept while the popup lives, its screen still exists and that screen is not
        // the popup's own. Null entries are erased too, which lets the search below use the rest
        // without a test.
        if (c && _alive && c->covered() && c->covered() != own)
            return false;
        delete c.data();
        return true;
    });
    if (!_alive)
        return;
    const QString title = title_.empty() ? QString("Reminder") : QString::fromStdString(title_);
    for (QScreen* s : QGuiApplication::screens()) {
        if (s == own ||
            std::any_of(covers_.begin(), covers_.end(), [&](auto& c) { return c->covered() == s; }))
            continue;
        auto* c = new AlarmCover(s, own, title, pri, [this] { return !_alive || app_.quitting(); });
        connect(c, &AlarmCover::wants_popup, this, &AlarmPopup::come_forward);
        covers_.emplace_back(c);
    }
}

void AlarmPopup::come_forward() {
    if (!_alive)
        return;
    bring_to_front(this);
}

// Looked up afresh on each use and null once the alarm has been deleted, so callers test the
// result and do not keep it.
Json* AlarmPopup::record() {
    return app_.store().get(id_);
}

QString AlarmPopup::warning_text() const {
    return warn_lbl->text();
}

void AlarmPopup::_blink() {
    if (!_alive)
        return;
    // Flipped before the colours are chosen. In the on phase the border has the priority colour
    // and the background is BG_DEEP; in the off phase the border is BG_DEEP and the background a
    // dark shade of the priority colour.
    _blink_on = !_blink_on;
    const std::string off = shade(pri, 0.16);
    const std::string base = _blink_on ? std::string(BG_DEEP) : off;
    set_fill(outer, _blink_on ? pri : std::string(BG_DEEP));
    set_ink(head_lbl, _blink_on ? pri : std::string(TEXT));
    set_ink(warn_lbl, _blink_on ? pri : std::string(MUTED));
    set_ink(title_lbl, _blink_on ? std::string(TEXT) : shade(pri, 1.3));
    // A label still carries the colour of the phase before, so it is compared with both background
    // colours; testing one alone would leave labels stuck after the first change.
    const QColor deep = qcolor(BG_DEEP), dim = qcolor(off);
    // Only direct children are visited. The nested rows that flash are in _flash themselves, so
    // their labels are reached through them.
    for (QWidget* w : _flash) {
        set_fill(w, base);
        // Plain labels standing on the flashing background follow it; chips and
        // the details card keep their own colours.
        for (QObject* child : w->children()) {
            auto* l = qobject_cast<QLabel*>(child);
            if (!l)
                continue;
            const QColor bg = l->palette().color(QPalette::Window);
            if (bg == deep || bg == dim)
                set_fill(l, base);
        }
    }
    // The buttons and the details card keep their own fill; around their rounded
    // corners they stand on the body, which has just changed colour.
    for (RButton* b : buttons) {
        b->page_bg = base;
        b->update();
    }
    if (auto* card = findChild<Card*>("details_card")) {
        card->page_bg = base;
        card->update();
    }
    // Driven from here rather than by timers of their own, so the covers keep step with the popup.
    for (AlarmCover* c : covers())
        c->set_phase(_blink_on);
    // A new single shot each time instead of a repeating timer, so the chain ends by itself when
    // the test at the top fails.
    QTimer::singleShot(blink_ms, this, &AlarmPopup::_blink);
}

void AlarmPopup::ring() {
    RINGER.start(sound_, force_volume_);
}

void AlarmPopup::set_stack_place(bool top, int pos, int count) {
    top_ = top;
    // Leaving the top gives the keyboard up at once. Reaching the top takes nothing here:
    // changeEvent() or the next _keep_top() grabs it when the window is active.
    if (!top)
        _hold_keyboard(false);
    // Position 2 of 3 popups shows "2 of 3"; a single popup shows no count.
    count_lbl->setText(count > 1 ? QString("%1 of %2").arg(pos).arg(count) : QString());
    count_lbl->setVisible(count > 1);
}

// Runs about every 900 ms. A popup that is not on top does none of the raising or asking but keeps
// its timer, so it takes over soon after set_stack_place() puts it on top. While the confirmation
// question is open (asking_) it requests neither activation nor full screen, which would take the
// focus from the question.
void AlarmPopup::_keep_top() {
    if (!_alive)
        return;
    // Only the popup on top raises itself: the others stay under it, so what the
    // user sees is what keys and clicks answer.
    if (top_ && setting_flag(app_.store().settings(), "keep_on_top")) {
        // Covers are raised before the popup, so the popup ends up above them.
        for (AlarmCover* c : covers())
            c->keep_top();
        if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
            setWindowFlag(Qt::WindowStaysOnTopHint, true);
            show();
        }
        raise();
    }
    // Wayland has no raising: the most it allows is a request to be activated.
    if (top_ && !asking_ && !isActiveWindow() && QGuiApplication::platformName().startsWith("wayland"))
        activateWindow();
    // Under Xwayland the compositor stacks the windows and ignores raising; it takes
    // full screen when asked on a window it has mapped (it may not have, the first
    // time or two), and then puts the window above.
    // Asked once at the start, when it loses the focus, and every few seconds while
    // another window keeps the focus (each time it shows what is under it for a moment).
    ++since_full_screen_;
    // The count goes up once per run, so 6 runs at 900 ms make about 5.4 seconds between requests
    // while another window holds the focus. A lost focus asks without that wait, and the very
    // first request is made even when the popup is active.
    const bool ask_again =
        asked_full_screen_ == 0 || (!isActiveWindow() && (lost_focus_ || since_full_screen_ >= 6));
    if (top_ && !asking_ && ask_again && under_xwayland() && isFullScreen()) {
        ++asked_full_screen_;
        since_full_screen_ = 0;
        lost_focus_ = false;
        // Full screen is left and then entered again because asking for a state the window already
        // has would change nothing.
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        // Asked again once the compositor has taken the first request.
        QTimer::singleShot(150, this, [this] {
            if (!_alive)
                return;
            setWindowState(windowState() | Qt::WindowFullScreen);
            activateWindow();
        });
    }
    // A grab refused at activation (the window manager held the keyboard) is tried again.
    if (top_ && isActiveWindow())
        _hold_keyboard(true);
    QTimer::singleShot(900, this, &AlarmPopup::_keep_top);
}

void AlarmPopup::_tick() {
    if (!_alive)
        return;
    // Counted from the moment the popup was made, not from the alarm's set time, and cut to whole
    // seconds: 59.9 seconds count as 59.
    const auto gap = std::chrono::duration_cast<std::chrono::seconds>(app_.current() - fired_at);
    pending_lbl->setText(meta + "   \u2022   Pending for " + QString::fromStdString(human_gap(gap)));
    QTimer::singleShot(1000, this, &AlarmPopup::_tick);
}

void AlarmPopup::_nope() {
    warn_lbl->setText("Nope \u2014 press MARK AS DONE, or snooze.");
    // Said at once: the screen reader hears why the window stayed.
    warn_lbl->setAccessibleDescription(warn_lbl->text());
    QAccessibleEvent alert(warn_lbl, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void AlarmPopup::_silence() {
    // Set before ring_on(), so the Host can already see this popup as silent when it picks who
    // rings. The window itself stays open.
    silenced_ = true;
    mute_btn->set_text("Sound silenced");
    // Another popup that still rings takes the ringer over; else it stops.
    app_.ring_on();
}

void AlarmPopup::_snooze(int minutes) {
    // A test ring changes nothing in the store; it just closes.
    if (!test_ring_) {
        // Looked up now: the alarm may have been deleted while the popup was open.
        if (Json* a = record()) {
            const auto t = app_.current();
            // Changes the stored record in place; upsert() then reports whether the change went
            // in, and the status line is written only if it did.
            mark_snoozed(*a, t, minutes);
            const QString title = QString::fromStdString(text_or(*a, "title"));
            // One arg call: a title holding "%1" must show as stored.
            if (app_.store().upsert(*a))
                app_.set_status(
                    QString("Snoozed \u2022 %1 \u2192 %2 min").arg(title, QString::number(minutes)));
        }
    }
    // Closes even when the record is gone or the update was not accepted, so the popup cannot be
    // left stuck on the screen.
    _close();
}

void AlarmPopup::_done() {
    // The question is parented to this popup, so it is found among the direct children by being a
    // visible window; the popup's rows are children too but not windows.
    if (asking_) {
        // One question per popup: the open one comes forward instead.
        for (auto* box : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (box->isWindow() && box->isVisible()) {
                box->raise();
                box->activateWindow();
            }
        return;
    }
    const QString shown = title_.empty() ? QString("Reminder") : QString::fromStdString(title_);
    // Set before asking and cleared in the answer, whichever way it goes; otherwise MARK AS DONE
    // would stay blocked after a "no".
    asking_ = true;
    // Modal to this popup only; the answer finds the record again by id.
    app_.ask(this, "Confirm", "Confirm that this is really done?\n\n" + shown,
             [self = QPointer<AlarmPopup>(this)](bool yes) {
                 // The answer arrives later, when the popup may have been deleted. The _alive test
                 // below covers the time between _close() and the actual deletion.
                 if (!self)
                     return;
                 self->asking_ = false;
                 if (yes && self->_alive)
                     self->_finish();
             });
}

void AlarmPopup::_finish() {
    if (!test_ring_) {
        if (Json* a = record()) {
            // The note is trimmed, so blanks alone count as an empty note.
            mark_done(*a, app_.current(), note_entry->text().trimmed().toStdString());
            const QString title = QString::fromStdString(text_or(*a, "title"));
            if (app_.store().upsert(*a))
                app_.set_status("Completed \u2022 " + title);
        }
    }
    _close();
}

void AlarmPopup::_close() {
    if (!_alive)
        return;
    // Cleared before anything else: a second call returns at once, update_covers() removes instead
    // of adding, the keyboard cannot be grabbed again, and closeEvent() lets the window go.
    _alive = false;
    _hold_keyboard(false);
    update_covers(); // all go
    // The App hands the ringer to the next popup still ringing, or stops it.
    app_.popup_closed(id_);
    if (isFullScreen())
        showNormal();
    hide();
    // Deleted later, not now, because this usually runs inside the click of one of the popup's own
    // buttons, which would be destroyed under its handler.
    deleteLater();
    app_.refresh();
}

void AlarmPopup::closeEvent(QCloseEvent* e) {
    // Two cases let the window close: the popup is already finished, or the whole application is
    // quitting. Any other request is refused and answered with the warning.
    if (!_alive || app_.quitting()) {
        e->accept();
        return;
    }
    e->ignore();
    _nope();
}

void AlarmPopup::keyPressEvent(QKeyEvent* e) {
    // Swallowed: none of them may close the popup, and none says anything of its own.
    const bool esc = e->key() == Qt::Key_Escape;
    const bool ctrl_w = e->key() == Qt::Key_W && (e->modifiers() & Qt::ControlModifier);
    const bool alt_f4 = e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier);
    if (esc || ctrl_w || alt_f4) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Asks for the grab or gives it up; a call that matches the present state does nothing, and
// neither does one made before the native window exists.
void AlarmPopup::_hold_keyboard(bool on) {
    // While the popup is the active window every key comes to it, even one the
    // window manager would take (Alt+F4, Alt+Tab). Released whenever another window,
    // such as the confirmation question, becomes active, so that one gets its keys.
    if (on == holding_keys_ || !windowHandle())
        return;
    // Records what was granted, not what was asked. After a refusal it stays false, so the next
    // call with true is not taken for a repeat and tries again. Testing _alive keeps a late
    // activation from grabbing the keyboard for a closed popup.
    holding_keys_ = on && _alive && windowHandle()->setKeyboardGrabEnabled(true);
    if (!holding_keys_)
        windowHandle()->setKeyboardGrabEnabled(false);
}

void AlarmPopup::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange) {
        _hold_keyboard(top_ && isActiveWindow());
        // Stays true even if the focus comes back, until _keep_top() has used it for a full-screen
        // request.
        lost_focus_ = lost_focus_ || !isActiveWindow();
    }
    if (e->type() == QEvent::WindowStateChange && _alive && (windowState() & Qt::WindowMinimized)) {
        // A minimised alarm comes straight back.
        QTimer::singleShot(0, this, [this] {
            if (!_alive)
                return;
            if (setting_flag(app_.store().settings(), "fullscreen"))
                showFullScreen();
            else
                showNormal();
            bring_to_front(this);
        });
    }
}

} // namespace tw
