/*
 * Builds the alarm editor and carries an alarm from the store into a form, through the controls
 * and back again. open_form fills an AlarmForm and rebuild_form lays the page out from it; the
 * controls then write their changes into form, except the wheel, which is read when the echo is
 * redrawn and again on saving. save_form checks the form, and _store_form merges it into the
 * record and writes the store. Saving and deleting empty form before leaving the page, so the
 * handlers test it first. Answers to questions come later, so their callbacks look at the state
 * again.
 */
#include "pages/editor.h"

#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/chips.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "look/colour.h"
#include "look/palette.h"
#include "model/alarm_changes.h"
#include "model/rules.h"
#include "model/settings.h"
#include "model/text_format.h"
#include "pages/page_parts.h"
#include "ringing/preview.h"
#include "ringing/sounds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

namespace tw {

using namespace parts;
using std::chrono::year_month_day;

namespace {

// A string gives its bare text and other values their JSON form, so the number 3 comes out as 3.
// Calling dump on a string would put quotes around it.
std::string json_text(const Json& v) {
    return v.is_string() ? v.get<std::string>() : v.dump();
}

} // namespace

// The controls are held by QPointer, so these getters give null before the page is first built and
// once Qt has deleted the control.
QLabel* EditorPage::date_label() const {
    return date_lbl;
}
QLabel* EditorPage::time_echo() const {
    return echo_lbl;
}
TimeWheel* EditorPage::time_wheel() const {
    return wheel;
}
ChipBar* EditorPage::snooze_bar() const {
    return sn_chips;
}
QLineEdit* EditorPage::title_entry() const {
    return v_title;
}
QLineEdit* EditorPage::location_entry() const {
    return v_loc;
}
QPlainTextEdit* EditorPage::details_box() const {
    return t_details;
}

void EditorPage::open_form(const Json* alarm) {
    open_form(alarm ? text_or(*alarm, "id") : std::string());
}

// An id the store does not know is treated like an empty one: a is null, f.id stays unset and the
// form is for a new alarm. The open form is replaced only at the end, so a refusal leaves it as it
// was.
void EditorPage::open_form(const std::string& id, std::optional<year_month_day> prefill) {
    if (refuse_ringing(id))
        return;
    const LocalDateTime now_t = current();
    const Json* a = id.empty() ? nullptr : store_.get(id);
    AlarmForm f;
    // A new alarm starts ten minutes ahead. At 23:55 that is 00:05, and without a prefill the date
    // moves to tomorrow with it; with a prefill the time is still 00:05, on the given date.
    LocalDateTime when = now_t + std::chrono::minutes{10};
    if (a) {
        // The stored date and time, not a pending snooze time.
        when = alarm_dt(*a).value_or(now_t);
        f.id = id;
        // Set here and nowhere else: _store_form may give a new form an id after a failed save,
        // but for the heading and the Delete button it still counts as new.
        f.editing = true;
        f.title = text_or(*a, "title");
        f.category = text_or(*a, "category", "Meeting");
        f.priority = text_or(*a, "priority", "High");
        f.repeat = text_or(*a, "repeat", "Once");
        f.sound = text_or(*a, "sound", setting_default("sound").get<std::string>());
        f.snooze_on = flag_of(*a, "snooze_on", true);
        f.snooze_min = int_of(*a, "snooze_min").value_or(5);
        f.location = text_or(*a, "location");
        f.details = text_or(*a, "details");
        f.date = day_of(when);
    } else {
        const Json& s = store_.settings();
        f.category = "Meeting";
        f.priority = "High";
        f.repeat = "Once";
        f.sound = setting_text(s, "sound");
        f.snooze_on = true;
        f.snooze_min = setting_int(s, "snooze_minutes");
        f.date = prefill.value_or(day_of(when));
    }
    const auto [hour, minute] = hour_minute(when);
    f.hour = hour;
    f.minute = minute;
    // Counted up before use, so the first form gets 1. save_form compares this number to tell
    // whether the form it asked about is still the open one.
    f.serial = ++forms_opened;
    form = std::move(f);
    rebuild_form();
}

void EditorPage::rebuild_form() {
    host_.build_page("form", [this] { _page_form(); });
}

void EditorPage::_page_form() {
    // Reached without a form, for instance after a save emptied it: open_form makes one and asks
    // for the page again through rebuild_form. This pass has to stop there, as the blocks below
    // read from the form and would be built twice.
    if (!form) {
        open_form();
        return;
    }
    _top_bar();
    QWidget* body = scroll_area()->body;
    box_of(body);
    _date_time_card(body);
    _label_card(body);
    _ringing_card(body);
    _snooze_card(body);
    _context_card(body);
    _button_row(body);
    box_of(body)->addStretch(1);
    _label_first_in_tab_order();
}

void EditorPage::_top_bar() {
    auto* top = frame(nullptr, BG);
    auto* tl = hbox(top);
    tl->setContentsMargins(30, 18, 30, 6);
    tl->addWidget(new IconButton(
        top, "\u2715", [this] { show("alarms"); }, BG, GLASS_HI, TEXT, 38, 15, "Close"));
    tl->addSpacing(16);
    tl->addWidget(label(top, form->editing ? "Edit Alarm" : "New Alarm", 18, TEXT, BG, FD));
    tl->addStretch(1);
    auto* save = new IconButton(
        top, "\u2713", [this] { save_form(); }, BG, ORANGE, "#20140a", 42, 17, "Save alarm");
    save->setToolTip("Save alarm (Ctrl+S)");
    tl->addWidget(save);
    // Owned by top, so the shortcut goes when the bar does. With two live shortcuts on the same
    // key Qt finds the key ambiguous and does not send activated.
    auto* save_key = new QShortcut(QKeySequence::Save, top);
    connect(save_key, &QShortcut::activated, this, [this] { save_form(); });
    add_to_content(host_, top);
}

void EditorPage::_date_time_card(QWidget* body) {
    Card* card = add_card(body, {.padx = 18, .pady = 14});
    auto* l = box_of(card->body);
    l->addWidget(_date_row(card->body));
    l->addSpacing(10);
    // Page Up and Page Down move the date a week, anywhere on the date card.
    for (auto [key, days] : {std::pair{Qt::Key_PageUp, -7}, {Qt::Key_PageDown, 7}}) {
        auto* s = new QShortcut(QKeySequence(key), card, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, d = days] { step_day(d); });
    }
    wheel = new TimeWheel(card->body, GLASS, form->hour, form->minute, [this] { _form_time_echo(); });
    l->addWidget(wheel);
    echo_lbl = label(card->body, {}, 10, MUTED, GLASS, FS, true);
    echo_lbl->setAlignment(Qt::AlignCenter);
    l->addWidget(echo_lbl);
    // Comes after date_lbl, wheel and echo_lbl are set, as it fills the date and, through
    // _form_time_echo, the echo that was made empty.
    _refresh_date_label();
}

QWidget* EditorPage::_date_row(QWidget* card) {
    auto* date_row = frame(card, GLASS);
    auto* dr = hbox(date_row);
    date_lbl = day_stepper(date_row, [this](int d) { step_day(d); },
                           {.button = 34, .glyph = 14, .text = 13, .pad = 14});
    dr->addStretch(1);
    const QFont small = font_of(FS, 9);
    // These buttons count from today, unlike the stepper, which counts from the form's date: with
    // today 3 March and the form on 10 March, "+1 week" gives 10 March again.
    for (auto [text, offset] : {std::pair{"Today", 0}, {"Tomorrow", 1}, {"+1 week", 7}}) {
        dr->addSpacing(6);
        dr->addWidget(new RButton(
            date_row, text, [this, o = offset] { set_day(o); }, GLASS, GLASS_HI, TEAL, &small, 12, 7));
    }
    dr->addSpacing(6);
    dr->addWidget(new RButton(
        date_row, "From calendar", [this] { show("calendar"); }, GLASS, GLASS_HI, MUTED, &small, 12, 7));
    return date_row;
}

void EditorPage::_label_card(QWidget* body) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    v_title = _form_entry(c, "LABEL", "Label", 13, 9, &AlarmForm::title);
    l->addWidget(caption(c, "CATEGORY"));
    l->addSpacing(8);
    std::vector<ChipOption> cats;
    // The chip's value is the plain name, which goes into the record; the glyph and the two spaces
    // belong to the text shown.
    for (const auto& cat : CATEGORIES)
        cats.emplace_back(Json(std::string(cat.name)), std::string(cat.glyph) + "  " + std::string(cat.name));
    l->addWidget(_form_chips(c, cats, &AlarmForm::category, TEAL, 4));
    l->addSpacing(14);
    l->addWidget(caption(c, "PRIORITY"));
    l->addSpacing(8);
    l->addWidget(_form_chips(c, name_chips(PRIORITIES), &AlarmForm::priority, ORANGE));
}

void EditorPage::_ringing_card(QWidget* body) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    l->addWidget(caption(c, "REPEAT"));
    l->addSpacing(8);
    l->addWidget(_form_chips(c, name_chips(REPEATS), &AlarmForm::repeat));
    l->addSpacing(16);
    auto* sound_row = frame(c, GLASS);
    auto* sr = hbox(sound_row);
    sr->addWidget(caption(sound_row, "SOUND"));
    sr->addStretch(1);
    const QFont small = font_of(FS, 9);
    auto* test = new RButton(
        sound_row, "\u25B6 test", [this] { preview_sound(); }, GLASS, GLASS_HI, TEAL, &small, 12, 5);
    test->setAccessibleName("Test sound");
    sr->addWidget(test);
    l->addWidget(sound_row);
    l->addSpacing(8);
    l->addWidget(_form_chips(c, name_chips(ALARM_SOUNDS), &AlarmForm::sound));
}

void EditorPage::_snooze_card(QWidget* body) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    auto [r, right] = row(c, "Snooze", "Lets you push the alarm back instead of confirming", GLASS);
    right->layout()->addWidget(
        new Switch(right, GLASS, form->snooze_on, [this](bool on) { flip_snooze(on); }));
    l->addSpacing(10);
    auto* rule = frame(c, BORDER);
    rule->setFixedHeight(1);
    l->addWidget(rule);
    l->addSpacing(10);
    l->addWidget(caption(c, "SNOOZE DURATION"));
    l->addSpacing(8);
    // The length is kept while snooze is off: the switch disables the chips but leaves snooze_min
    // alone, so turning it on again brings back the same choice.
    sn_chips = snooze_chips(c, form->snooze_min, [this](const Json& v) {
        if (form)
            form->snooze_min = v;
    });
    sn_chips->set_enabled(form->snooze_on);
    l->addWidget(sn_chips);
}

void EditorPage::_context_card(QWidget* body) {
    QWidget* c = add_card(body)->body;
    auto* l = box_of(c);
    v_loc =
        _form_entry(c, "PLACE / LINK  (optional)", "Place or link (optional)", 11, 8, &AlarmForm::location);
    auto* details_cap = caption(c, "FULL DETAILS  \u2014  WHY IS THIS ALARM SET?");
    l->addWidget(details_cap);
    l->addSpacing(6);
    t_details = text_box(c, q(form->details), details_cap, "Full details: why is this alarm set?", 10, 12);
    // textChanged carries no text, so the handler reads the box itself. Connecting after the box
    // is filled keeps the first text from being written back as a change.
    connect(t_details, &QPlainTextEdit::textChanged, this, [this] {
        if (form && t_details)
            form->details = t_details->toPlainText().toStdString();
    });
    l->addWidget(t_details);
    l->addSpacing(6);
    l->addWidget(label(c, "This text is shown big on the full-screen popup.", 8, MUTED, GLASS));
}

void EditorPage::_button_row(QWidget* body) {
    auto* bar = frame(body, BG);
    auto* bl = hbox(bar);
    bl->setContentsMargins(6, 10, 6, 18);
    const QFont big = font_of(FS, 12, true), normal = font_of(FS, 10), bold = font_of(FS, 10, true);
    auto* save = new RButton(
        bar, "\u2713  Save alarm", [this] { save_form(); }, BG, TEAL, INK_ON_ACCENT, &big, 26, 13);
    save->setToolTip("Save alarm (Ctrl+S)");
    bl->addWidget(save);
    bl->addSpacing(8);
    bl->addWidget(new RButton(
        bar, "Cancel", [this] { show("alarms"); }, BG, GLASS_HI, MUTED, &normal, 20, 13));
    bl->addStretch(1);
    if (form->editing)
        bl->addWidget(new RButton(
            bar, "Delete Alarm", [this] { delete_from_form(); }, BG, shade(RED, 0.3), RED, &bold, 20, 13));
    box_of(body)->addWidget(bar);
}

void EditorPage::_label_first_in_tab_order() {
    // Tab starts at the label, the one field every alarm needs; the title bar, the
    // date and the wheel follow it.
    std::vector<QWidget*> before;
    // The focus chain is a ring, so the walk ends at v_title or on coming back to root. Widgets
    // outside content, or that Tab does not stop at, are left alone. The widgets are gathered
    // first because setTabOrder changes the chain this loop walks.
    for (QWidget* w = root->nextInFocusChain(); w && w != v_title && w != root; w = w->nextInFocusChain())
        if (content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            before.push_back(w);
    QWidget* prev = v_title;
    // Each widget is put right after the one before it: a chain of close, save, date, label,
    // category becomes label, close, save, date, category.
    for (QWidget* w : before) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

// Works for whichever text field the member pointer names, so title and location share this code.
// form must be set, since its value is read at once to fill the entry.
QLineEdit* EditorPage::_form_entry(QWidget* card, const QString& caption_text, const QString& spoken,
                                   int size, int pad_y, std::string AlarmForm::*field_of) {
    auto* l = box_of(card);
    QLabel* cap = caption(card, caption_text);
    l->addWidget(cap);
    l->addSpacing(6);
    QLineEdit* entry = field(card, q((*form).*field_of), GLASS_HI, size);
    label_entry(entry, cap, spoken);
    entry->setTextMargins(0, pad_y, 0, pad_y);
    connect(entry, &QLineEdit::textChanged, this, [this, field_of](const QString& t) {
        if (form)
            (*form).*field_of = t.toStdString();
    });
    // Enter in a one-line entry saves, as the Save button does.
    connect(entry, &QLineEdit::returnPressed, this, &EditorPage::save_form);
    l->addWidget(entry);
    l->addSpacing(14);
    return entry;
}

ChipBar* EditorPage::_form_chips(QWidget* card, std::vector<ChipOption> options, Json AlarmForm::*field_of,
                                 const char* accent, int per_row) {
    return new ChipBar(
        card, GLASS, std::move(options), (*form).*field_of,
        [this, field_of](const Json& v) {
            if (form)
                (*form).*field_of = v;
        },
        accent, per_row);
}

void EditorPage::_refresh_date_label() {
    if (!form)
        return;
    if (date_lbl)
        date_lbl->setText(q(long_date(at(form->date, 0, 0))));
    _form_time_echo();
}

void EditorPage::step_day(int delta) {
    if (!form)
        return;
    form->date = add_days(form->date, delta);
    _refresh_date_label();
}

void EditorPage::set_day(int offset) {
    if (!form)
        return;
    form->date = add_days(day_of(current()), offset);
    _refresh_date_label();
}

// More than a redraw: it also copies the wheel's time into the form, so a change of date picks up
// the time as well. While there is no wheel, the form's own time is used.
void EditorPage::_form_time_echo() {
    if (!form)
        return;
    if (wheel)
        std::tie(form->hour, form->minute) = wheel->get();
    const LocalDateTime t = at(form->date, form->hour, form->minute);
    const LocalDateTime now_t = current();
    // A time equal to now counts as passed, the same test save_form makes before it asks.
    const std::string gap = t > now_t ? "rings in " + human_gap(t - now_t) : "this time has already passed";
    if (echo_lbl)
        echo_lbl->setText(q(format_time(t, "24-hour   %H:%M    \u2022    ") + gap));
}

void EditorPage::flip_snooze(bool on) {
    if (!form)
        return;
    form->snooze_on = on;
    if (sn_chips)
        sn_chips->set_enabled(on);
}

void EditorPage::preview_sound() {
    if (form)
        play_preview(json_text(form->sound), 2600);
}

void EditorPage::delete_from_form() {
    if (!form || !form->id)
        return;
    // A copy, because the callback runs after this call and the form may be gone by then.
    const std::string id = *form->id;
    const Json* a = store_.get(id);
    if (!a)
        return;
    if (refuse_ringing(id))
        return;
    const std::string title = text_or(*a, "title");
    ask(root, "Delete alarm", q("Delete \"" + (title.empty() ? std::string("untitled") : title) + "\"?"),
        [this, id](bool yes) {
            // It may have started ringing, or the form closed, while the question was open.
            if (!yes || !form || form->id != id || refuse_ringing(id))
                return;
            if (!store_.delete_alarm(id))
                return; // the form stays, with the red line saying why
            form.reset();
            set_status("Alarm deleted");
            show("alarms");
        });
}

void EditorPage::save_form() {
    if (!form)
        return;
    if (form->id && refuse_ringing(*form->id))
        return;
    // The entries write into the form as they change, so the form holds what is typed.
    if (wheel)
        std::tie(form->hour, form->minute) = wheel->get();
    // Trimmed before the test, so a label of spaces counts as empty; the form itself keeps the
    // text as typed.
    const QString label_text = q(form->title).trimmed();
    if (label_text.isEmpty()) {
        dialogs_.warning(root, "Label needed", "Give the alarm a label first.");
        return;
    }
    const LocalDateTime t = at(form->date, form->hour, form->minute);
    if (t > current()) {
        _store_form(*form, t, label_text);
        return;
    }
    // asked holds the form as it was when the question came up, and that copy is stored, with the
    // same t and label. If another form is open by the time of the answer, its serial differs and
    // nothing is saved.
    ask(root, "Time already passed", "That time is in the past, so it will ring right away.\n\nSave anyway?",
        [this, asked = *form, t, label_text](bool yes) {
            // The question may have let a popup open, or another form replace this one.
            if (!yes || !form || form->serial != asked.serial || (form->id && refuse_ringing(*form->id)))
                return;
            _store_form(asked, t, label_text);
        });
}

// Takes f by value: save_form passes the open form itself, and form is emptied below while f must
// stay whole.
void EditorPage::_store_form(AlarmForm f, LocalDateTime t, const QString& label_text) {
    Json rec;
    bool removed_meanwhile = false;
    if (f.id) {
        // Starting from the stored record keeps the fields the form does not show. If the alarm
        // has gone meanwhile, rec stays null and a new record is made from what was typed.
        if (const Json* a = store_.get(*f.id))
            rec = *a;
        else
            removed_meanwhile = true;
    }
    if (rec.is_null())
        rec = new_alarm(store_.settings(), current(), t);
    rec["title"] = label_text.toStdString();
    rec["category"] = f.category;
    rec["priority"] = f.priority;
    rec["repeat"] = f.repeat;
    rec["sound"] = f.sound;
    rec["snooze_on"] = f.snooze_on;
    rec["snooze_min"] = f.snooze_min;
    rec["location"] = q(f.location).trimmed().toStdString();
    rec["details"] = q(f.details).trimmed().toStdString();
    // For a stored alarm, the new time reaches the record only through this call; none of the
    // fields set above holds t.
    mark_edited(rec, t);
    if (!store_.upsert(rec)) {
        // The form keeps what was typed and the red line says why; a new alarm keeps
        // its id, so saving again replaces it instead of adding a copy.
        if (form && !form->id)
            form->id = text_or(rec, "id");
        return;
    }
    const LocalDateTime now_t = current();
    const std::string gap = human_gap(t - now_t);
    const QString what = removed_meanwhile ? "Saved as a new alarm (the old one was removed) \u2022 "
                         : f.editing       ? "Updated \u2022 "
                                           : "Created \u2022 ";
    set_status(what + label_text + q("  (rings in " + gap + ")"));
    // With form empty, late signals from the old controls change nothing, and building the editor
    // page again begins a new alarm.
    form.reset();
    show("alarms");
}

} // namespace tw
