/*
 * Shows the sticky notes as a grid of cards, edits them in a dialog and pins copies of them in
 * small windows. NotesPage reads notes and alarms from the store; a note and its alarm are joined
 * by the alarm's note_id. NoteEditor works on its own controls and members, and its save writes
 * the note first and the reminder second, the step that also saves the store. NotesPage keeps a
 * list of the pinned windows, which enter and leave it themselves. Editors and pinned notes delete
 * themselves when closed, so a pointer kept to one needs a guard.
 */
#include "pages/notes.h"

#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/chips.h"
#include "controls/focus.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "host/brand.h"
#include "look/colour.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"
#include "model/alarm_changes.h"
#include "model/rules.h"
#include "model/text_format.h"
#include "pages/page_parts.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <unordered_map>

namespace tw {

using namespace parts;

namespace {

std::string note_colour(const Json& note) {
    return text_or(note, "color", NOTE_COLORS[0]);
}

// Palette colours need a well-formed text; a stored colour that is not one
// falls back to the default for drawing (the record keeps it).
std::string drawable(const std::string& c) {
    try {
        qcolor(c);
        return c;
    } catch (const std::exception&) {
        return NOTE_COLORS[0];
    }
}

QString trimmed(const std::string& s) {
    return q(s).trimmed();
}

// Gives the first match as a pointer into notes, so it is good only until the array is changed.
// Callers deal with an empty id before calling.
Json* find_note(Json& notes, const std::string& id) {
    for (auto& n : notes)
        if (text_or(n, "id") == id)
            return &n;
    return nullptr;
}

QLabel* wrapped(QWidget* parent, const QString& text, int size, const std::string& fg, const std::string& bg,
                const char* family, bool bold, int wrap) {
    QLabel* l = label(parent, text, size, fg, bg, family, bold);
    l->setWordWrap(true);
    l->setMaximumWidth(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

} // namespace

QString card_body(const std::string& body) {
    return cut_chars(trimmed(body), 200);
}

// ------------------------------------------------------------------ Notes page

void NotesPage::_page_notes() {
    page_title("Sticky Notes", "Every note can carry its own alarm", "\uFF0B  New Note",
               [this] { note_editor(); });
    ScrollArea* area = scroll_area();
    QWidget* body = area->body;
    Json& notes = store_.notes();
    if (!notes.is_array() || notes.empty()) {
        empty_state(body, "No notes yet", "Jot down anything you must not forget.", "\uFF0B  Add note",
                    [this] { note_editor(); });
        return;
    }
    _notes_grid(area);
}

void NotesPage::_notes_grid(ScrollArea* area) {
    QWidget* body = area->body;
    auto* grid_host = frame(body, BG);
    auto* grid = new QGridLayout(grid_host);
    grid->setContentsMargins(6, 0, 6, 0);
    grid->setSpacing(0);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    // Each note's alarm, the first in the list as alarm_for_note finds it, in one pass.
    auto alarm_of = std::make_shared<std::unordered_map<std::string, size_t>>();
    const Json& alarms = store_.alarms();
    // emplace leaves a key that is already there, so of two alarms with the same note_id the first
    // one counts. Positions are kept instead of pointers, since the callbacks below run later and
    // the list may have moved by then.
    for (size_t i = 0; i < alarms.size(); ++i)
        if (auto note_id = text_of(alarms[i], "note_id"))
            alarm_of->emplace(std::move(*note_id), i);
    // Cards come a batch at a time, the next whenever the view comes within a page
    // of the end: a long list costs nothing for cards nobody scrolls to.
    auto built = std::make_shared<size_t>(0);
    // Copied into both connections below, so its state sits behind shared pointers: one count of
    // cards built serves each copy. The lists are fetched again on each run, and a position past
    // the end of the alarms means no badge.
    auto more = [this, grid_host, alarm_of, built] {
        const Json& list = store_.notes();
        const Json& all = store_.alarms();
        // With a batch of 12 and 30 notes, say, three runs end at 12, 24 and 30, and a fourth
        // builds nothing.
        const size_t end = std::min(list.size(), *built + NOTE_CARD_BATCH);
        for (; *built < end; ++*built) {
            const Json& note = list[*built];
            auto found = alarm_of->find(text_or(note, "id"));
            const Json* alarm =
                found != alarm_of->end() && found->second < all.size() ? &all[found->second] : nullptr;
            // Three to a row: the card at index 7 goes to row 2, column 1, counting from 0.
            _note_card(grid_host, note, alarm, static_cast<int>(*built / 3), static_cast<int>(*built % 3));
        }
    };
    // Built hidden and shown once: a visible parent would queue a show for every card.
    grid_host->hide();
    more();
    box_of(body)->addWidget(grid_host);
    box_of(body)->addStretch(1);
    grid_host->show();
    if (store_.notes().size() <= NOTE_CARD_BATCH)
        return;
    // With a maximum of 2000 and a page step of 600, the next batch is built from 1400 on. area is
    // the context object, so the connection ends with it.
    connect(area->bar, &QScrollBar::valueChanged, area, [this, area, built, more](int value) {
        if (*built < store_.notes().size() && value >= area->bar->maximum() - area->bar->pageStep())
            more();
    });
    // A window taller than the cards built so far fills itself once laid out.
    connect(
        area, &ScrollArea::laid_out, area,
        [this, built, more](int range) {
            // A range of 0 means there is nothing to scroll, so valueChanged could not ask for
            // more cards. Being queued, the call comes after the layout pass that sent the signal
            // and does not add cards in the middle of it.
            if (*built < store_.notes().size() && range == 0)
                more();
        },
        Qt::QueuedConnection);
}

QWidget* NotesPage::_note_card(QWidget* parent, const Json& note, const Json* alarm, int row_i, int column) {
    const std::string c = drawable(note_colour(note));
    Card* card = held_card(parent, {.fill = c, .border = shade(c, 0.8), .radius = 18, .padx = 16, .pady = 14},
                           {7, 7, 7, 7});
    // The holder, not the card, is what goes into the grid and is returned; adding the card itself
    // to the grid would take it out of its holder.
    QWidget* holder = card->parentWidget();
    auto* l = box_of(card->body);

    const std::string title = text_or(note, "title");
    l->addWidget(
        wrapped(card->body, title.empty() ? QString("Note") : q(title), 13, NOTE_INK, c, FD, true, 240));
    l->addSpacing(6);
    auto* body_lbl = wrapped(card->body, card_body(text_or(note, "body")), 10, "#33270e", c, FS, false, 240);
    body_lbl->setObjectName("note_body");
    l->addWidget(body_lbl, 1);
    l->addSpacing(10);
    if (alarm) {
        l->addWidget(_alarm_badge(card->body, *alarm, c), 0, Qt::AlignLeft);
        l->addSpacing(8);
    }
    // created is written as date, space, time, so its first ten characters are the date; a shorter
    // text is taken whole.
    l->addWidget(label(card->body, q(text_or(note, "created").substr(0, 10)), 8, shade(c, 0.62), c), 0,
                 Qt::AlignLeft);
    l->addSpacing(8);
    l->addWidget(_card_buttons(card->body, note, c));
    if (auto* grid = qobject_cast<QGridLayout*>(parent->layout()))
        grid->addWidget(holder, row_i, column);
    return holder;
}

QLabel* NotesPage::_alarm_badge(QWidget* card, const Json& alarm, const std::string& c) {
    auto when = alarm_dt(alarm);
    auto* badge =
        label(card, q("\u25C9  " + (when ? format_time(*when, "%d %b, %I:%M %p") : std::string("alarm set"))),
              8, NOTE_INK, shade(c, 0.82), FS, true);
    badge->setObjectName("note_badge");
    badge->setContentsMargins(8, 3, 8, 3);
    return badge;
}

QWidget* NotesPage::_card_buttons(QWidget* card, const Json& note, const std::string& c) {
    const std::string id = text_or(note, "id");
    auto* buttons = frame(card, c);
    auto* bl = hbox(buttons, 6);
    const QFont f = font_of(FS, 9, true);
    const std::string fill = shade(c, 0.84);
    // Pin takes a copy of the note and shows it as it was when the card was built. Edit and Delete
    // take the id and look the note up when pressed, as it may have changed or gone.
    bl->addWidget(new RButton(
        buttons, "Pin", [this, copy = note] { new PinnedNote(*this, copy); }, c, fill, NOTE_INK, &f, 12, 6));
    bl->addWidget(new RButton(
        buttons, "Edit", [this, id] { note_editor(id); }, c, fill, NOTE_INK, &f, 12, 6));
    auto* del = new RButton(
        buttons, "\u2715", [this, id] { _del_note(id); }, c, fill, NOTE_INK, &f, 12, 6);
    del->setAccessibleName("Delete note");
    del->setToolTip("Delete note");
    bl->addWidget(del);
    bl->addStretch(1);
    return buttons;
}

void NotesPage::_del_note(std::string note_id) {
    // Looked up anew on each call, before the question and after it, because the note may gain,
    // lose or change its alarm in between. An empty id stands for no alarm.
    auto note_alarm_id = [this, note_id] {
        const Json* a = store_.alarm_for_note(note_id);
        return a ? text_or(*a, "id") : std::string();
    };
    if (refuse_ringing(note_alarm_id()))
        return;
    ask(root, "Delete note", "Delete this sticky note?", [this, note_id, note_alarm_id](bool yes) {
        if (!yes || refuse_ringing(note_alarm_id())) // it may have begun to ring during the question
            return;
        if (const Json* a = store_.alarm_for_note(note_id))
            store_.delete_alarm(text_or(*a, "id"));
        Json& notes = store_.notes();
        if (notes.is_array()) {
            // The notes that stay are moved into a new array, which then takes the old one's
            // place, so nothing is erased from the array while the loop walks it.
            Json kept = Json::array();
            for (auto& n : notes)
                if (text_or(n, "id") != note_id)
                    kept.push_back(std::move(n));
            notes = std::move(kept);
        }
        if (store_.save())
            set_status("Note deleted");
        // The list in memory has changed whether or not the save worked, so the page is redrawn
        // either way.
        refresh();
    });
}

void NotesPage::close_pinned() {
    // A copy: each note leaves the list as it closes.
    const auto open = pinned;
    for (const auto& p : open)
        if (p)
            p->close();
}

size_t NotesPage::pinned_count() const {
    return static_cast<size_t>(
        std::count_if(pinned.begin(), pinned.end(), [](const QPointer<QWidget>& p) { return !p.isNull(); }));
}

void NotesPage::keep_pinned(QWidget* note) {
    std::erase_if(pinned, [](const QPointer<QWidget>& p) { return p.isNull(); });
    pinned.emplace_back(note);
}

void NotesPage::forget_pinned(QWidget* note) {
    std::erase_if(pinned, [note](const QPointer<QWidget>& p) { return p.isNull() || p.data() == note; });
}

// show returns at once, so the editor is still open when the caller gets it. The dialog deletes
// itself on closing, which makes the pointer good only until then.
QWidget* NotesPage::note_editor(const std::string& note_id) {
    auto* ed = new NoteEditor(*this, note_id);
    ed->show();
    ed->raise();
    ed->activateWindow();
    return ed;
}

// ------------------------------------------------------------------ swatch

namespace {

QString colour_name(const std::string& c) {
    static const char* const names[] = {"Yellow", "Orange", "Pink", "Teal", "Purple", "Green"};
    // names runs parallel to NOTE_COLORS: the two must keep the same order, and a colour added
    // there needs a name here, or names[i] would read past the end. A colour outside the table is
    // spoken as its own text.
    for (size_t i = 0; i < NOTE_COLORS.size(); ++i)
        if (c == NOTE_COLORS[i])
            return names[i];
    return QString::fromStdString(c);
}

} // namespace

NoteSwatch::NoteSwatch(QWidget* parent, std::string c, std::function<void()> on_click)
    : GlassButton(parent, colour_name(c)), colour(std::move(c)), on_click_(std::move(on_click)) {
    setFixedSize(36, 32);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    // Auto-exclusive lets one swatch of the parent be checked at a time. A swatch that gets
    // checked by Qt, and not by set_chosen, picks its colour through the toggled handler below.
    setAutoExclusive(true);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (!syncing_ && on)
            activate();
    });
}

// Shows the choice without making it. Qt refuses to uncheck the checked button of an exclusive
// group, so exclusivity is off during setChecked; syncing_ keeps the toggled handler from calling
// activate, which would lead back through pick to here.
void NoteSwatch::set_chosen(bool on) {
    chosen = on;
    syncing_ = true;
    setAutoExclusive(false);
    setChecked(on);
    setAutoExclusive(true);
    syncing_ = false;
    update();
}

void NoteSwatch::activate() {
    if (on_click_)
        on_click_();
}

void NoteSwatch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    round_rect(p, 2, 2, 34, 30, 10, qcolor(colour), qcolor(chosen ? TEXT : BORDER), 2);
    if (focus_shown())
        draw_focus_ring(p, QRectF(2, 2, 32, 28), 10, rect(), GLASS);
}

// The press picks at once and is not passed to the base class; pick then sets the checked state
// through set_chosen.
void NoteSwatch::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && on_click_)
        on_click_();
}

// ------------------------------------------------------------------ editor

NoteEditor::NoteEditor(NotesPage& notes, const std::string& id) : QDialog(notes.window()), notes_(notes) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Sticky Note");
    // Modal to the main window's family only: an alarm popup (a window of its own)
    // that opens meanwhile takes input as usual.
    setWindowModality(Qt::WindowModal);
    setFixedSize(580, 780);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qcolor(BG));
    setPalette(pal);
    setAutoFillBackground(true);

    // An id whose note is gone opens an empty editor for a new note, with note_id left empty.
    const Json* note = id.empty() ? nullptr : find_note(notes.store().notes(), id);
    note_id = note ? id : std::string();
    // The colour is kept as stored, even one that cannot be drawn, so saving without picking a
    // swatch leaves it alone.
    colour = note ? note_colour(*note) : NOTE_COLORS[0];
    const Json* alarm = note ? notes.store().alarm_for_note(note_id) : nullptr;
    remind = alarm != nullptr;
    auto when = alarm ? alarm_dt(*alarm) : std::nullopt;
    // An alarm without a readable time keeps the reminder on, but the controls start at today and
    // 9:00.
    date = when ? day_of(*when) : day_of(notes.current());
    snooze_on = alarm ? flag_of(*alarm, "snooze_on", true) : true;
    snooze_min = alarm ? Json(int_of(*alarm, "snooze_min").value_or(5)) : Json(5);

    auto* outer = vbox(this);
    outer->addWidget(_header());
    // _scroll_area puts its area into the outer layout itself, so it has to be called after the
    // header is added and before the button row, or the three would stand in the wrong order.
    QWidget* body = _scroll_area();
    vbox(body);
    _note_card(body, note);
    // Follows _note_card, which makes the swatches; before it there would be none to mark.
    pick(colour);
    _reminder_card(body, alarm && when ? hour_minute(*when) : HourMinute{9, 0});
    box_of(body)->addStretch(1);
    outer->addWidget(_button_row());
}

QWidget* NoteEditor::_header() {
    auto* header = frame(this, BG);
    auto* hl = hbox(header);
    hl->setContentsMargins(22, 18, 22, 6);
    hl->addWidget(new IconButton(
        header, "\u2715", [this] { close(); }, BG, GLASS_HI, TEXT, 38, 15, "Close"));
    hl->addSpacing(14);
    hl->addWidget(label(header, "Sticky Note", 16, TEXT, BG, FD));
    hl->addStretch(1);
    return header;
}

QWidget* NoteEditor::_scroll_area() {
    area = new ScrollArea(this, BG);
    QWidget* area_holder = holder(this, area, {14, 0, 14, 0}, BG);
    box_of(this)->addWidget(area_holder, 1);
    return area->body;
}

void NoteEditor::_note_card(QWidget* body, const Json* note) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    auto* title_cap = caption(c, "TITLE");
    l->addWidget(title_cap);
    l->addSpacing(6);
    title_edit = field(c, note ? q(text_or(*note, "title")) : QString(), GLASS_HI, 12);
    label_entry(title_edit, title_cap, "Title");
    title_edit->setTextMargins(0, 8, 0, 8);
    connect(title_edit, &QLineEdit::returnPressed, this, &NoteEditor::save); // Enter saves
    l->addWidget(title_edit);
    l->addSpacing(12);
    auto* body_cap = caption(c, "NOTE");
    l->addWidget(body_cap);
    l->addSpacing(6);
    body_edit = text_box(c, note ? q(text_or(*note, "body")) : QString(), body_cap, "Note", 8, 10);
    // Taken from the controls, not the record, so that a change a control makes to the text it is
    // given is not mistaken for typing.
    saved_title_ = title_edit->text();
    saved_body_ = body_edit->toPlainText();
    l->addWidget(body_edit);
    l->addSpacing(12);
    l->addWidget(caption(c, "COLOUR"));
    l->addSpacing(8);
    auto* sw_row = frame(c, GLASS);
    auto* sr = hbox(sw_row, 8);
    for (const char* swatch_colour : NOTE_COLORS) {
        auto* s = new NoteSwatch(sw_row, swatch_colour, [this, swatch_colour] { pick(swatch_colour); });
        swatches.push_back(s);
        sr->addWidget(s);
    }
    sr->addStretch(1);
    l->addWidget(sw_row);
}

void NoteEditor::_reminder_card(QWidget* body, HourMinute time) {
    QWidget* c = add_card(body)->body;
    auto [r, right] = row(c, "Remind me about this note", "Rings with the same full-screen popup", GLASS);
    remind_switch = new Switch(right, GLASS, remind, [this](bool on) { flip_remind(on); });
    right->layout()->addWidget(remind_switch);
    remind_box = frame(c, GLASS);
    auto* rl = vbox(remind_box);
    rl->setContentsMargins(0, 6, 0, 0);
    rl->addWidget(_date_row());
    wheel = new TimeWheel(remind_box, GLASS, time.hour, time.minute, {}, 180, 36);
    rl->addWidget(wheel);
    _snooze_rows();
    box_of(c)->addWidget(remind_box);
    remind_box->setVisible(remind);
    redraw_date();
}

QWidget* NoteEditor::_date_row() {
    auto* date_row = frame(remind_box, GLASS);
    auto* dr = hbox(date_row);
    dr->setContentsMargins(0, 10, 0, 4);
    date_lbl = day_stepper(date_row, [this](int d) { step_day(d); },
                           {.button = 32, .glyph = 13, .text = 12, .pad = 12});
    dr->addStretch(1);
    const QFont small = font_of(FS, 9);
    dr->addWidget(new RButton(
        date_row, "Today",
        [this] {
            date = day_of(notes_.current());
            redraw_date();
        },
        GLASS, GLASS_HI, TEAL, &small, 12, 6));
    return date_row;
}

void NoteEditor::_snooze_rows() {
    auto* rl = box_of(remind_box);
    auto [sr, sright] = row(remind_box, "Snooze", {}, GLASS);
    sright->layout()->addWidget(new Switch(sright, GLASS, snooze_on, [this](bool on) {
        snooze_on = on;
        chips->set_enabled(on);
    }));
    rl->addSpacing(6);
    rl->addWidget(caption(remind_box, "SNOOZE DURATION"));
    rl->addSpacing(6);
    // Two rows of four: eight chips in one row are wider than this window.
    chips = snooze_chips(
        remind_box, snooze_min, [this](const Json& v) { snooze_min = v; }, 4);
    chips->set_enabled(snooze_on);
    rl->addWidget(chips);
}

QWidget* NoteEditor::_button_row() {
    auto* buttons = frame(this, BG);
    auto* btl = hbox(buttons);
    btl->setContentsMargins(22, 14, 22, 14);
    const QFont save_font = font_of(FS, 11, true), cancel_font = font_of(FS, 10);
    btl->addWidget(new RButton(
        buttons, "\u2713  Save note", [this] { save(); }, BG, TEAL, INK_ON_ACCENT, &save_font, 22, 12));
    btl->addSpacing(8);
    btl->addWidget(new RButton(
        buttons, "Cancel", [this] { close(); }, BG, GLASS_HI, MUTED, &cancel_font, 18, 12));
    btl->addStretch(1);
    return buttons;
}

// Both ways of picking a swatch end here, a press and a swatch becoming checked. The loop marks
// the swatch with that colour and unmarks the others; a stored colour outside the table marks none
// but stays in colour for saving.
void NoteEditor::pick(const std::string& c) {
    colour = c;
    for (auto* s : swatches)
        s->set_chosen(s->colour == c);
}

void NoteEditor::redraw_date() {
    date_lbl->setText(q(long_date(at(date, 0, 0))));
}

void NoteEditor::step_day(int days) {
    date = add_days(date, days);
    redraw_date();
}

void NoteEditor::flip_remind(bool on) {
    remind = on;
    remind_box->setVisible(on);
}

void NoteEditor::wheelEvent(QWheelEvent* e) {
    // Wheel turns that no control took scroll the editor.
    area->wheel(e->angleDelta().y());
    e->accept();
}

void NoteEditor::save() {
    const QString title = title_edit->text().trimmed();
    const QString body = body_edit->toPlainText().trimmed();
    // With neither title nor text there is nothing to write: the editor closes, and a stored note
    // stays as it was.
    if (title.isEmpty() && body.isEmpty()) {
        close();
        return;
    }
    // Saving rewrites or removes the note's alarm: not while it rings.
    if (!note_id.empty()) {
        if (const Json* a = notes_.store().alarm_for_note(note_id);
            a && notes_.refuse_ringing(text_or(*a, "id")))
            return;
    }
    // Changes the list in memory and gives a new note its id. _write_reminder needs that id for
    // the alarm's note_id, and its save stores both, so the two calls cannot be swapped.
    _write_note(title, body);
    QString done = "Note saved";
    // A failed save keeps the editor open with what was typed; the red line says why.
    if (!_write_reminder(title, body, done))
        return;
    saved_title_ = title_edit->text();
    saved_body_ = body_edit->toPlainText();
    notes_.set_status(done);
    close();
    // Closing deletes the dialog only later, from the event loop, so notes_ can still be used
    // here.
    notes_.show("notes");
}

void NoteEditor::_write_note(const QString& title, const QString& body) {
    Json& notes = notes_.store().notes();
    if (!notes.is_array())
        notes = Json::array();
    if (Json* note = note_id.empty() ? nullptr : find_note(notes, note_id)) {
        (*note)["title"] = title.toStdString();
        (*note)["body"] = body.toStdString();
        (*note)["color"] = colour;
        return;
    }
    // A new note, or one deleted while the editor was open: keep what was typed.
    note_id = random_id(10);
    Json n = Json::object();
    n["id"] = note_id;
    n["title"] = title.toStdString();
    n["body"] = body.toStdString();
    n["color"] = colour;
    n["created"] = format_iso(notes_.current(), ' ');
    notes.insert(notes.begin(), std::move(n));
}

// With the reminder off, the note's alarm is deleted and save stores the note. With it on, the
// alarm is changed or made, and upsert does the saving. done then names the reminder's time, which
// the caller shows only if this returns true.
bool NoteEditor::_write_reminder(const QString& title, const QString& body, QString& done) {
    Store& store = notes_.store();
    Json* alarm = store.alarm_for_note(note_id);
    if (!remind) {
        if (alarm)
            store.delete_alarm(text_or(*alarm, "id"));
        return store.save();
    }
    auto [hour, minute] = wheel->get();
    const LocalDateTime when = at(date, hour, minute);
    // Works on a copy, so fields the editor does not show are kept and the stored alarm stays as
    // it was until upsert.
    Json a = alarm ? *alarm : new_alarm(store.settings(), notes_.current(), when);
    a["title"] = title.isEmpty() ? std::string("Sticky note reminder") : title.toStdString();
    a["details"] = body.toStdString();
    a["category"] = "Personal";
    a["note_id"] = note_id;
    a["snooze_on"] = snooze_on;
    a["snooze_min"] = snooze_min;
    mark_edited(a, when);
    done = q("Note saved \u2022 reminder " + format_time(when, "%d %b %I:%M %p"));
    return store.upsert(a); // saves, the note included
}

// Compares title and body untrimmed, so even an added space counts as typed text.
bool NoteEditor::unsaved() const {
    return title_edit->text() != saved_title_ || body_edit->toPlainText() != saved_body_;
}

void NoteEditor::keyPressEvent(QKeyEvent* e) {
    // Escape would drop the typed note at once: ask first when there is any.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        if (!unsaved()) {
            close();
            return;
        }
        // The question may outlast the editor, so the callback holds a QPointer and does nothing
        // once the editor is gone.
        notes_.ask(this, "Discard note", "Discard the text typed in this note?",
                   [self = QPointer<NoteEditor>(this)](bool yes) {
                       if (yes && self)
                           self->close();
                   });
        return;
    }
    QDialog::keyPressEvent(e);
}

// ------------------------------------------------------------------ pinned note

PinnedNote::PinnedNote(NotesPage& notes, const Json& note)
    : QWidget(notes.window(), Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      notes_(notes) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Tockwell Note");
    const std::string c = drawable(note_colour(note));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, qcolor(c));
    setPalette(pal);
    setAutoFillBackground(true);
    setFixedSize(S(300), S(236));
    // Placed before keep_pinned adds this window, so the count covers just the notes pinned
    // earlier and the first one lands in the top place.
    _place();

    auto* l = vbox(this);
    l->addWidget(_title_bar(c));
    l->addWidget(_content(note, c), 1);
    auto* brand = label(this, BRAND, 8, shade(c, 0.55), c);
    brand->setAlignment(Qt::AlignCenter);
    brand->setContentsMargins(0, 6, 0, 6);
    l->addWidget(brand);

    notes_.keep_pinned(this);
    show();
}

void PinnedNote::_place() {
    // Stacked down the right of the screen, six deep, then from the top again.
    const int open = static_cast<int>(notes_.pinned_count());
    const QScreen* screen =
        notes_.window()->screen() ? notes_.window()->screen() : QGuiApplication::primaryScreen();
    const int sw = screen ? screen->geometry().width() : 1920;
    // open % 6 is the number of steps down: with two notes open it is 2, and with six it is 0, the
    // top place again.
    move(sw - S(350), S(90) + S(24) * (open % 6));
}

QWidget* PinnedNote::_title_bar(const std::string& c) {
    bar_ = frame(this, shade(c, 0.84));
    auto* bl = hbox(bar_);
    auto* name = label(bar_, "  Tockwell Note", 9, "#20160a", shade(c, 0.84), FS, true);
    name->setContentsMargins(8, 6, 8, 6);
    bl->addWidget(name);
    bl->addStretch(1);
    auto* x = new QPushButton("\u2715", bar_);
    x->setFlat(true);
    x->setCursor(Qt::PointingHandCursor);
    x->setFont(font_of(FS, 10, true));
    x->setStyleSheet(QString("QPushButton { background: %1; color: #20160a; border: none; padding: 2px 8px; }"
                             "QPushButton:pressed { background: %2; }")
                         .arg(q(shade(c, 0.84)), q(shade(c, 0.72))));
    x->setAccessibleName("Unpin note");
    x->setToolTip("Unpin note");
    connect(x, &QPushButton::clicked, this, &QWidget::close);
    bl->addWidget(x);
    bl->addSpacing(6);
    // A press anywhere on the bar, its text and button included, starts a drag.
    bar_->installEventFilter(this);
    // Runs after the bar's widgets are made, since findChildren gives just those that exist now.
    for (QWidget* w : bar_->findChildren<QWidget*>())
        w->installEventFilter(this);
    return bar_;
}

QWidget* PinnedNote::_content(const Json& note, const std::string& c) {
    const std::string title = text_or(note, "title");
    auto* content = frame(this, c);
    auto* cl = vbox(content);
    cl->setContentsMargins(14, 12, 14, 0);
    cl->addWidget(
        wrapped(content, title.empty() ? QString("Note") : q(title), 13, NOTE_INK, c, FD, true, 270));
    cl->addSpacing(4);
    auto* body = wrapped(content, q(text_or(note, "body")), 10, "#2a1e0c", c, FS, false, 270);
    body->setObjectName("pinned_body");
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored); // cut off what does not fit
    cl->addWidget(body, 1);
    return content;
}

// Screen positions are used because the events come from different widgets, each with its own
// coordinates. With the window at (800, 90), a press at (820, 100) gives the offset (20, 10), and
// a drag to (850, 130) then moves the window to (830, 120).
void PinnedNote::_grab(QPoint global) {
    offset_ = global - pos();
}

void PinnedNote::_drag(QPoint global) {
    move(global - offset_);
}

// Watches the events without taking them: the base class returns false, so the button still gets
// its press and can close the note.
bool PinnedNote::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton)
            _grab(m->globalPosition().toPoint());
    } else if (e->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(e);
        // A move event has no button of its own, so the held buttons are tested, where the press
        // tests the button that caused it.
        if (m->buttons() & Qt::LeftButton)
            _drag(m->globalPosition().toPoint());
    }
    return QWidget::eventFilter(o, e);
}

void PinnedNote::closeEvent(QCloseEvent* e) {
    // Taken off the list at once: the QPointer would go null only when the window is deleted,
    // later, and until then pinned_count would still count it.
    notes_.forget_pinned(this);
    QWidget::closeEvent(e);
}

} // namespace tw
