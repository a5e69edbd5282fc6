// The Alarms page: every alarm as a card with its times, countdown, chips and
// actions, and a switch that pauses or resumes it.
#include "pages/alarms.h"
#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "look/colour.h"
#include "look/palette.h"
#include "model/alarm_changes.h"
#include "model/rules.h"
#include "model/text_format.h"
#include "pages/page_parts.h"
#include "pages/shell.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace tw {

namespace {

// Wrapped texts keep 20 px clear of the card's right edge.
void add_wrapped(QVBoxLayout* v, QLabel* l, int top) {
    // A wrapped label grows taller as it gets narrower; the floor of 200 px stops the layout from
    // squeezing it into a thin, very tall column.
    l->setWordWrap(true);
    l->setMinimumWidth(200);
    l->setContentsMargins(0, top, 20, 0);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    v->addWidget(l);
}

// The alarm's field key after its mark, on a line of its own, when the field is set.
void add_field_line(QVBoxLayout* v, const Json& a, const char* key, const char* mark, const char* colour,
                    int top) {
    const std::string text = text_or(a, key);
    // An unset field adds no widget at all, so the card shows no stray mark and keeps no gap for
    // it.
    if (text.empty())
        return;
    auto* l = label(v->parentWidget(), mark + QString::fromStdString(text), 9, colour, GLASS);
    // The field key doubles as the object name, so the line can be found by the field it shows.
    l->setObjectName(key);
    l->setContentsMargins(0, top, 0, 0);
    v->addWidget(l);
}

// The background is made from the text colour through shade, so a caller picks one colour and the
// pair stays matched.
QLabel* chip(QWidget* parent, const QString& text, std::string_view colour) {
    auto* l = label(parent, " " + text + " ", 8, std::string(colour), shade(colour, 0.28), FS, true);
    l->setContentsMargins(6, 3, 6, 3);
    l->setObjectName("chip");
    return l;
}

} // namespace

bool alarm_on(const Json& a) {
    return flag_of(a, "enabled", true);
}

// The result points into alarms itself, so it holds only until that array is changed. A caller
// that needs the order for longer must turn it into something else, as _cards does with indexes.
std::vector<const Json*> alarms_in_page_order(const Json& alarms) {
    // Each alarm's keys are read once, not inside the comparison.
    struct Keyed {
        bool on;
        std::optional<LocalDateTime> when;
        const Json* alarm;
    };
    std::vector<Keyed> keyed;
    const auto* list = alarms.get_ptr<const Json::array_t*>();
    // Anything but a JSON array gives an empty order.
    if (!list)
        return {};
    keyed.reserve(list->size());
    for (size_t i = 0; i < list->size(); ++i) {
        prefetch_ahead(*list, i);
        keyed.push_back({alarm_on((*list)[i]), alarm_dt((*list)[i]), &(*list)[i]});
    }
    // The switch state outranks the time. With A off at 07:00, B on at 09:00 and C on with an
    // unreadable time, the order is B, C, A. The sort has to be the stable one for ties to keep
    // their store order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
        if (x.on != y.on)
            return x.on;
        // A readable time goes before an unreadable one. Two unreadable ones must compare as
        // equal, so neither is less than the other; answering true both ways would break the
        // strict ordering std::stable_sort relies on.
        if (!x.when || !y.when)
            return x.when.has_value() && !y.when.has_value();
        return *x.when < *y.when;
    });
    std::vector<const Json*> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed)
        out.push_back(k.alarm);
    return out;
}

// The cases are tried in a fixed order: a pending ring wins over a finished alarm, and "paused" is
// what remains. Each branch sets the colour along with its text, and colour may be null when only
// the text is wanted.
QString countdown_text(const Json& a, LocalDateTime t, std::string* colour) {
    const auto nf = next_fire(a);
    // Both conditions are needed: an alarm that is on but has no next ring falls through to "done"
    // or "paused".
    if (alarm_on(a) && nf) {
        if (colour)
            *colour = TEAL;
        // A ring due exactly at t already counts as overdue.
        if (*nf > t)
            return "rings in " + QString::fromStdString(
                                     human_gap(std::chrono::duration_cast<std::chrono::seconds>(*nf - t)));
        return "overdue";
    }
    if (flag_of(a, "done", false)) {
        if (colour)
            *colour = GREEN;
        return "\u2713 done";
    }
    if (colour)
        *colour = MUTED;
    return "paused";
}

QString details_text(const std::string& details) {
    // Trimming comes first, so line breaks at either end vanish instead of turning into blanks.
    QString d = QString::fromStdString(details).trimmed();
    // The pair must be replaced before its single characters: "a\r\nb" becomes "a", two blanks,
    // "b", while the other order would leave four blanks.
    d.replace("\r\n", "  ");
    d.replace('\n', "  ");
    d.replace('\r', "  ");
    // The cut comes last, so the 150 characters are counted on the text as shown, blanks included.
    return parts::cut_chars(d, 150);
}

// A card has three to six chips: category, priority and snooze are there for every alarm, while
// repeat, note and calendar are added only when they apply.
std::vector<std::pair<QString, std::string>> card_chips(const Json& a) {
    std::vector<std::pair<QString, std::string>> out;
    const std::string cat = text_or(a, "category", "Other");
    const Category& look = CAT_MAP(cat);
    out.emplace_back(QString::fromStdString(std::string(look.glyph) + " " + cat), std::string(look.colour));
    const std::string pri = text_or(a, "priority", "Normal");
    // The chip shows the stored word as it is; only its colour goes through priority_or, with
    // "Normal" as the fallback.
    out.emplace_back(QString::fromStdString(pri), std::string(priority_or(pri, "Normal").colour));
    const std::string repeat = text_or(a, "repeat", "Once");
    if (repeat != "Once")
        out.emplace_back("\u21BA " + QString::fromStdString(repeat), MUTED);
    // The snooze chip is there either way. Without a readable snooze_min it says 5 minutes.
    if (flag_of(a, "snooze_on", true))
        out.emplace_back(QString("snooze %1m").arg(int_of(a, "snooze_min").value_or(5)), MUTED);
    else
        out.emplace_back("no snooze", MUTED);
    if (!text_or(a, "note_id").empty())
        out.emplace_back("from note", SAND);
    if (!text_or(a, "gcal_key").empty())
        out.emplace_back("Google Calendar", BLUE);
    return out;
}

// Builds the title bar, then either the empty state or the cards. Both "new" buttons pass
// open_form an empty id, where a card's Edit button passes the id of its alarm.
void AlarmsPage::_page_alarms() {
    const Json& alarms = store_.alarms();
    int active = 0;
    for (const auto& a : alarms)
        if (flag_of(a, "enabled", false))
            ++active;
    QWidget* bar = page_title("Alarms", QString("%1 active  \u2022  %2 total").arg(active).arg(alarms.size()),
                              "\uFF0B  New Alarm", [this] { open_form(std::string()); });
    // The button is looked up by its object name; if there is no bar or no such button, only the
    // tooltip is left out.
    if (auto* add = bar ? bar->findChild<QWidget*>("page_button") : nullptr)
        add->setToolTip("New alarm (Ctrl+N)");
    ScrollArea* area = scroll_area();
    if (alarms.empty()) {
        QWidget* empty =
            empty_state(area->body, "No alarms yet", "Add your first meeting, class or task reminder.",
                        "\uFF0B  Create alarm", [this] { open_form(std::string()); });
        if (auto* add = empty ? empty->findChild<QWidget*>("empty_button") : nullptr)
            add->setToolTip("New alarm (Ctrl+N)");
        return;
    }
    _cards(area);
}

void AlarmsPage::_cards(ScrollArea* area) {
    // Cards are built a batch at a time: the first batch with the page, the next
    // whenever the view comes within a page of the end. A long list then costs
    // neither start-up time nor memory for cards nobody scrolls to.
    const Json& alarms = store_.alarms();
    // Later batches are built long after this method has returned, when the store may have
    // changed. Indexes are therefore kept instead of the pointers, which could dangle by then.
    auto order = std::make_shared<std::vector<size_t>>();
    // The pointers lead into one contiguous array, so the distance from its first element is the
    // index.
    for (const Json* a : alarms_in_page_order(alarms))
        order->push_back(static_cast<size_t>(a - &alarms.front()));
    // Counts the entries of order dealt with so far. It is shared because both connections below
    // call copies of more, and each must go on where the other stopped.
    auto built = std::make_shared<size_t>(0);
    auto* box = static_cast<QBoxLayout*>(area->body->layout());
    auto more = [this, area, box, order, built] {
        // With 14 alarms the batches end at 6, 12 and 14. Once everything is built, end equals
        // *built and the loop does nothing.
        const size_t end = std::min(order->size(), *built + ALARM_CARD_BATCH);
        const Json& list = store_.alarms();
        // The list is fetched afresh for each batch, and an index beyond its present end is
        // skipped. *built still moves past it, so a shrunken store cannot stall the loop.
        for (; *built < end; ++*built)
            if ((*order)[*built] < list.size())
                box->insertWidget(box->count() - 1, _alarm_card(area->body, list[(*order)[*built]]));
        host_.tabs_last();
    };
    // Built hidden and shown once: a visible parent would queue a show for every card.
    area->body->hide();
    // The stretch has to be in the box before the first batch: more inserts at count() - 1, just
    // above the last item, which keeps the cards in order and the stretch at the bottom.
    box->addStretch(1);
    more();
    area->body->show();
    // The first batch held every card, so nothing is left for the connections to build.
    if (order->size() <= ALARM_CARD_BATCH)
        return;
    // With a maximum of 1000 and a page step of 600, the next batch is built from value 400 on.
    // The area is the context object, so the connection ends with it and the lambda cannot run on
    // a deleted area.
    connect(area->bar, &QScrollBar::valueChanged, area, [area, order, built, more](int value) {
        if (*built < order->size() && value >= area->bar->maximum() - area->bar->pageStep())
            more();
    });
    // A window taller than the cards built so far fills itself once laid out
    // (queued: not from inside the layout pass).
    connect(
        area, &ScrollArea::laid_out, area,
        [order, built, more](int range) {
            // A range of 0 means there is nothing to scroll, so valueChanged alone would not bring
            // the remaining cards.
            if (*built < order->size() && range == 0)
                more();
        },
        Qt::QueuedConnection);
}

// Stacks the parts of a card from top to bottom: times and switch, title, chips, location,
// details, completion note, buttons. Fields that are not set are left out.
QWidget* AlarmsPage::_alarm_card(QWidget* parent, const Json& a) {
    const bool on = alarm_on(a);
    // The handlers on the card keep a copy of this id, not the reference a, because the store may
    // change while the card is on screen.
    const std::string id = text_or(a, "id");
    const std::string pri_colour(priority_or(text_or(a, "priority", "Normal"), "Normal").colour);
    // The border carries the priority colour only while the alarm is on; a paused alarm gets the
    // plain one.
    auto* card = new Card(nullptr, BG, GLASS, on ? shade(pri_colour, 0.55) : std::string(BORDER));
    card->setObjectName("alarm_card");
    card->setProperty("alarm_id", QString::fromStdString(id));
    QWidget* b = card->body;
    auto* v = parts::vbox(b);
    // Switch and buttons are named by their alarm, as a row's switch is by the row's title.
    const std::string title = text_or(a, "title");
    const QString name = title.empty() ? QString("(untitled)") : QString::fromStdString(title);
    v->addWidget(_first_row(b, a, name));

    auto* title_lbl = label(b, name, 15, on ? TEXT : MUTED, GLASS, FD);
    title_lbl->setObjectName("title");
    add_wrapped(v, title_lbl, 8);
    v->addWidget(_chips_row(b, a));

    add_field_line(v, a, "location", "\u25CE ", TEAL, 8);
    const std::string details = text_or(a, "details");
    if (!details.empty()) {
        auto* l = label(b, details_text(details), 9, MUTED, GLASS);
        l->setObjectName("details");
        add_wrapped(v, l, 6);
    }
    add_field_line(v, a, "completed_note", "\u2713 ", GREEN, 6);
    v->addWidget(_button_row(b, id, name));
    return parts::holder(parent, card, {6, 7, 6, 7});
}

// An alarm without a readable date-time still gets its row, with dashes for both clocks and an
// empty date.
QWidget* AlarmsPage::_first_row(QWidget* body, const Json& a, const QString& name) {
    const bool on = alarm_on(a);
    const auto when = alarm_dt(a);
    auto* first = new QWidget(body);
    auto* fr = parts::hbox(first);
    auto* time12 = label(first, when ? QString::fromStdString(clock_text(*when)) : "--:--", 21,
                         on ? TEXT : MUTED, GLASS, FD);
    time12->setObjectName("time12");
    auto* time24 =
        label(first, "   /   " + (when ? QString::fromStdString(format_time(*when, "%H:%M")) : "--:--"), 12,
              MUTED, GLASS, FD);
    time24->setObjectName("time24");
    // Everything in the row is aligned to the top, so the smaller texts are pushed down by margins
    // of 8 and 10 px to sit beside the 21-point time.
    time24->setContentsMargins(0, 8, 0, 0);
    auto* date = label(first, when ? "    " + QString::fromStdString(format_time(*when, "%a, %d %b %Y")) : "",
                       9, MUTED, GLASS);
    date->setObjectName("date");
    date->setContentsMargins(0, 10, 0, 0);
    fr->addWidget(time12, 0, Qt::AlignTop);
    fr->addWidget(time24, 0, Qt::AlignTop);
    fr->addWidget(date, 0, Qt::AlignTop);
    fr->addStretch(1);
    std::string count_colour;
    // countdown_text fills count_colour as it returns the text, so this call must come before the
    // label that uses both.
    const QString count = countdown_text(a, current(), &count_colour);
    auto* countdown = label(first, count, 9, count_colour, GLASS, FS, true);
    countdown->setObjectName("countdown");
    countdown->setContentsMargins(10, 10, 12, 0);
    fr->addWidget(countdown, 0, Qt::AlignTop);
    auto* sw =
        new Switch(first, GLASS, on, [this, id = text_or(a, "id")](bool value) { _toggle(id, value); });
    sw->setObjectName("switch");
    sw->setAccessibleName(name);
    fr->addWidget(sw, 0, Qt::AlignTop);
    return first;
}

QWidget* AlarmsPage::_chips_row(QWidget* body, const Json& a) {
    auto* chips = new QWidget(body);
    auto* cr = new QHBoxLayout(chips);
    cr->setContentsMargins(0, 8, 0, 0);
    cr->setSpacing(6);
    for (const auto& [text, colour] : card_chips(a))
        cr->addWidget(chip(chips, text, colour));
    // The stretch takes up the spare width and keeps the chips together at the left.
    cr->addStretch(1);
    return chips;
}

QWidget* AlarmsPage::_button_row(QWidget* body, const std::string& id, const QString& name) {
    auto* buttons = new QWidget(body);
    auto* br = new QHBoxLayout(buttons);
    br->setContentsMargins(0, 12, 0, 0);
    br->setSpacing(0);
    // All three buttons are given the address of this local font, which is valid only until the
    // method returns.
    const QFont f(FS, 9);
    auto* edit = new RButton(
        buttons, "Edit", [this, id] { open_form(id); }, GLASS, GLASS_HI, TEXT, &f, 14, 7);
    edit->setObjectName("edit");
    auto* test = new RButton(
        buttons, "Test ring", [this, id] { _test(id); }, GLASS, GLASS_HI, TEAL, &f, 14, 7);
    test->setObjectName("test");
    auto* del = new RButton(
        buttons, "Delete", [this, id] { _delete(id); }, GLASS, GLASS_HI, RED, &f, 14, 7);
    del->setObjectName("delete");
    // Which alarm they act on, said after the name.
    for (QWidget* one :
         {static_cast<QWidget*>(edit), static_cast<QWidget*>(test), static_cast<QWidget*>(del)})
        one->setAccessibleDescription(name);
    br->addWidget(edit);
    br->addSpacing(7);
    br->addWidget(test);
    // The stretch sets Delete apart at the right edge, away from Edit and Test ring.
    br->addStretch(1);
    br->addWidget(del);
    return buttons;
}

void AlarmsPage::_toggle(const std::string& id, bool value) {
    // Whatever happens below, the list is redrawn from the store, so a switch never
    // shows a state that was not saved (the alarm may also have gone meanwhile).
    QTimer::singleShot(140, this, [this] { refresh(); });
    Json* a = store_.get(id);
    if (!a)
        return;
    // Pausing under a ringing popup would be undone when it is answered.
    if (!refuse_ringing(id)) {
        // The change is made in the store's own record through a, then handed to upsert. The title
        // is read in between, so a is not needed once upsert has run.
        set_enabled(*a, value, current());
        const QString title = QString::fromStdString(text_or(*a, "title"));
        // The status line reports the change only when upsert succeeds.
        if (store_.upsert(*a))
            set_status((value ? "Resumed " : "Paused ") + title);
    }
}

// The id is taken by value, so it does not depend on the card's button, whose handler held the
// string and may be gone after a rebuild.
void AlarmsPage::_delete(std::string id) {
    Json* a = store_.get(id);
    if (!a)
        return;
    // Checked here so that no question is asked in vain, and again in the answer, because the
    // alarm may start ringing while the question is open.
    if (refuse_ringing(id))
        return;
    const std::string title = text_or(*a, "title");
    const QString shown = title.empty() ? QString("untitled") : QString::fromStdString(title);
    // The page may be rebuilt while the question is open: the answer carries the id
    // only and looks the alarm up again.
    ask(root, "Delete alarm", "Delete \"" + shown + "\"?", [this, id](bool yes) {
        // A "no" leaves everything as it is, and so does an alarm that has gone or started ringing
        // in the meantime.
        if (!yes || !store_.get(id) || refuse_ringing(id))
            return;
        if (store_.delete_alarm(id))
            set_status("Alarm deleted");
        // Runs whether or not the deletion succeeded, so the list matches the store again.
        refresh();
    });
}

void AlarmsPage::_test(const std::string& id) {
    ring_test(id);
}

} // namespace tw
