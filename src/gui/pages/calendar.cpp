/*
 * Shows a month as a grid of day buttons with the alarms of the picked day listed underneath. Two
 * dates steer it: cal_month, set to the first of a month, and cal_day, which may lie outside the
 * month shown. Clicks, arrow keys and the month buttons change these dates and then call refresh,
 * which builds the page anew from them. While building, the alarms are grouped by day once, and
 * the grid and the day list share that result. Each DayCell copies the marks it draws but asks the
 * page for the picked day, the shown month and today, so the page must outlive its cells.
 */
#include "pages/calendar.h"

#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/focus.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "look/colour.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"
#include "model/rules.h"
#include "model/text_format.h"
#include "pages/page_parts.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

namespace tw {

using namespace parts;
using namespace std::chrono;

// Returns whole weeks from Sunday to Saturday that cover the month of first; its day is ignored.
// Weekday differences lie between 0 and 6, so neither end moves the wrong way. A 31-day month that
// starts on a Saturday gets 6 days before it and, ending on a Monday, 5 after it: 42 days, six
// rows.
std::vector<year_month_day> month_grid(year_month_day first) {
    const local_days start{first.year() / first.month() / 1};
    const local_days last{first.year() / first.month() / std::chrono::last};
    const local_days from = start - (weekday{start} - Sunday);
    const local_days to = last + (Saturday - weekday{last});
    std::vector<year_month_day> out;
    for (local_days d = from; d <= to; d += days{1})
        out.emplace_back(d);
    return out;
}

namespace {

// Day numbers and dots on the selected day, and on days of other months or paused alarms.
constexpr const char* SELECTED_INK = "#07181b";
constexpr const char* FADED_INK = "#4c5c64";

year_month_day ymd_of(LocalDateTime t) {
    return day_of(t);
}

} // namespace

// ------------------------------------------------------------------ DayCell

DayCell::DayCell(QWidget* parent, year_month_day d, CalendarPage& page, const std::vector<Json*>& day_alarms)
    : QAbstractButton(parent), day(d), page_(page), alarm_count_(day_alarms.size()) {
    // Only the first three alarms leave a mark, while alarm_count_ keeps the full number: a day
    // with five alarms shows three dots and is announced as "5 alarms". The marks are copies, so
    // day_alarms need not live on.
    for (size_t i = 0; i < day_alarms.size() && i < 3; ++i) {
        const Json& a = *day_alarms[i];
        marks_.push_back(
            {flag_of(a, "enabled", true), std::string(priority_or(text_or(a, "priority"), "Normal").colour)});
    }
    setFixedSize(S(54), S(54));
    setCursor(Qt::PointingHandCursor);
    // Only the picked day can take the focus, so Tab stops once in the grid instead of at every
    // day; the arrow keys move on from there.
    setFocusPolicy(Qt::NoFocus);
    if (day == page_.picked_day()) {
        setFocusPolicy(Qt::TabFocus);
        setObjectName("picked_day"); // where the focus returns after the page is rebuilt
        mark_ = new FocusMark(this);
    }
    // Serves presses made through click(), such as those from assistive tools; the mouse takes its
    // own way through mousePressEvent.
    connect(this, &QAbstractButton::clicked, this, [this] { page_.pick_day(day); });
    // Sets the first colours, dots and accessible name, so it must follow the filling of marks_.
    _paint(false);
}

// Draws nothing itself: it works out the colours, dots and spoken name that paintEvent and
// assistive tools use, then asks for a repaint. It runs once at construction and again whenever
// the pointer enters or leaves.
void DayCell::_paint(bool h) {
    hover = h;
    const year_month_day today = ymd_of(page_.current());
    const year_month_day shown = page_.shown_month();
    const bool selected = day == page_.picked_day();
    const bool is_today = day == today;
    const bool other = day.month() != shown.month();
    // The first match wins: picked, hovered, today, other month, ordinary day. A picked day
    // therefore keeps its teal under the pointer, and today loses its own fill while hovered.
    if (selected) {
        fill = TEAL, ink = SELECTED_INK;
    } else if (hover) {
        fill = shade(GLASS_HI, 1.3), ink = TEXT;
    } else if (is_today) {
        fill = GLASS_HI, ink = TEAL;
    } else if (other) {
        fill = GLASS, ink = FADED_INK;
    } else {
        fill = GLASS, ink = TEXT_DIM;
    }
    dots.clear();
    const LocalDateTime at_day{local_days{day}};
    const size_t n = alarm_count_;
    const QString name = QString("%1 %2 %3, %4")
                             .arg(q(format_time(at_day, "%A")))
                             .arg(static_cast<unsigned>(day.day()))
                             .arg(q(format_time(at_day, "%B")), n == 0   ? QString("no alarms")
                                                                : n == 1 ? QString("1 alarm")
                                                                         : QString("%1 alarms").arg(n));
    // Setting a name notifies assistive tools, and this runs on every hover, so an unchanged name
    // is not set again.
    if (accessibleName() != name)
        setAccessibleName(name);
    // On the picked day every dot takes the dark ink, paused or not, to stand out from the teal
    // fill.
    for (const Mark& m : marks_) {
        if (selected)
            dots.emplace_back(SELECTED_INK);
        else if (!m.enabled)
            dots.emplace_back(FADED_INK);
        else
            dots.emplace_back(m.colour);
    }
    update();
}

void DayCell::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), qcolor(GLASS));
    const bool selected = day == page_.picked_day();
    const bool is_today = day == ymd_of(page_.current());
    // Today and the picked day get the glass body and bold figures; for today this holds under the
    // pointer too, where only the fill changes.
    if (selected || is_today)
        glass_body(p, 3, 3, w - 3, h - 3, S(14), fill, 0.45, TEAL);
    else
        round_rect(p, 3, 3, w - 3, h - 3, S(14), qcolor(fill), qcolor(BORDER));
    p.setPen(qcolor(ink));
    p.setFont(QFont(FS, 12, (selected || is_today) ? QFont::Bold : QFont::Normal));
    const QString n = QString::number(static_cast<unsigned>(day.day()));
    const QFontMetricsF fm(p.font());
    // The number is centred 5 px above the middle, which leaves room for the dots below it.
    const QPointF c(w / 2.0, h / 2.0 - 5);
    // drawText places the baseline, not the middle of the text. With an ascent of 15 and a descent
    // of 5 the baseline lies 5 below c, so the text reaches from 10 above it to 10 below.
    p.drawText(QPointF(c.x() - fm.horizontalAdvance(n) / 2, c.y() + (fm.ascent() - fm.descent()) / 2), n);
    const double n_dots = static_cast<double>(dots.size());
    // Dots are S(9) apart, and S(4.5) is half such a step: one dot sits in the middle, while three
    // start two half steps to the left of it.
    double cx = w / 2.0 - (n_dots - 1) * S(4.5);
    p.setPen(Qt::NoPen);
    for (const auto& d : dots) {
        p.setBrush(qcolor(d));
        p.drawEllipse(QRectF(cx - S(2.5), h - S(16), S(5), S(5)));
        cx += S(9);
    }
    // mark_ exists only on the picked day, so the null test comes first.
    if (mark_ && mark_->shown())
        draw_focus_ring(p, QRectF(3, 3, w - 6, h - 6), S(14), rect(), GLASS);
}

// Left and Right move by a day, Up and Down by a week, which is one row of the grid.
void DayCell::keyPressEvent(QKeyEvent* e) {
    int step = 0;
    switch (e->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    default:
        // The call goes to QWidget, not to QAbstractButton: other keys are left unaccepted and
        // travel on to the parent.
        QWidget::keyPressEvent(e);
        return;
    }
    // The event is settled before pick_day, because the refresh in there rebuilds the page this
    // cell belongs to.
    e->accept();
    // Counting in local_days carries over month and year ends: Right on the 31st gives the 1st of
    // the next month, and pick_day then turns the grid to it.
    page_.pick_day(year_month_day{local_days{day} + days{step}});
}

void DayCell::enterEvent(QEnterEvent*) {
    _paint(true);
}

void DayCell::leaveEvent(QEvent*) {
    _paint(false);
}

// The day is picked on the press, not on the release as with a plain button. The base class is not
// told of the press, so clicked does not fire as well and pick the day twice.
void DayCell::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        page_.pick_day(day);
}

// ------------------------------------------------------------------ page

CalendarPage::CalendarPage(Host& host) : Page(host) {
    const year_month_day today = ymd_of(current());
    cal_month = today.year() / today.month() / 1;
    cal_day = today;
}

void CalendarPage::_page_calendar() {
    page_title("Calendar", "Pick a day to see or add its alarms");
    ScrollArea* area = scroll_area();
    QWidget* body = area->body;
    auto* bl = box_of(body);
    // One pass over the alarms for every day of the grid.
    const auto grid_days = month_grid(cal_month);
    // The range is that of the whole grid, so the days of neighbouring months at its edges get
    // their dots too. A month always has days, so front and back exist.
    const DayAlarms by_day = alarms_by_day(store_.alarms(), grid_days.front(), grid_days.back());
    bl->addWidget(holder(body, _navigation_card(), {6, 0, 6, 8}, BG));
    bl->addWidget(holder(body, _grid_card(grid_days, by_day), {6, 0, 6, 0}, BG));
    bl->addWidget(holder(body, _selected_day_card(grid_days, by_day), {6, 10, 6, 6}, BG));
    bl->addStretch(1);
}

Card* CalendarPage::_navigation_card() {
    auto* card = new Card(nullptr, BG, GLASS, BORDER, 20, 16, 12);
    auto* l = hbox(card->body);
    l->addWidget(new IconButton(
        card->body, "\u2039", [this] { _month_step(-1); }, GLASS, GLASS_HI, TEXT, 38, 15, "Previous month"));
    auto* month =
        label(card->body, q(format_time(LocalDateTime{local_days{cal_month}}, "%B %Y")), 15, TEXT, GLASS, FD);
    month->setObjectName("cal_month");
    month->setContentsMargins(16, 0, 16, 0);
    l->addWidget(month);
    l->addWidget(new IconButton(
        card->body, "\u203A", [this] { _month_step(1); }, GLASS, GLASS_HI, TEXT, 38, 15, "Next month"));
    l->addStretch(1);
    const QFont f(FS, 9, QFont::Bold);
    l->addWidget(new RButton(
        card->body, "Today", [this] { _month_today(); }, GLASS, GLASS_HI, TEAL, &f, 14, 8));
    // Page Up and Page Down turn the month, wherever the focus is on the page.
    for (auto [key, step] : {std::pair{Qt::Key_PageUp, -1}, {Qt::Key_PageDown, 1}}) {
        // The shortcuts belong to the card and go when it is deleted. Were they to outlive it, the
        // next build would add a second pair on the same keys, and Qt does not raise activated for
        // an ambiguous shortcut.
        auto* s = new QShortcut(QKeySequence(key), card);
        QObject::connect(s, &QShortcut::activated, card, [this, d = step] { _month_step(d); });
    }
    return card;
}

Card* CalendarPage::_grid_card(const std::vector<year_month_day>& grid_days, const DayAlarms& by_day) {
    auto* card = new Card(nullptr, BG, GLASS, BORDER, 20, 14, 14);
    auto* grid_host = card->body;
    auto* g = new QGridLayout(grid_host);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(0);
    g->setVerticalSpacing(0);
    const char* names[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
    for (int c = 0; c < 7; ++c) {
        auto* head = label(grid_host, names[c], 8, MUTED, GLASS, FS, true);
        head->setAlignment(Qt::AlignCenter);
        head->setContentsMargins(0, 0, 0, 6);
        g->addWidget(head, 0, c);
        // Equal stretch gives the seven weekdays equal widths.
        g->setColumnStretch(c, 1);
    }
    // Stands in for days missing from by_day. It is const like the map's vectors, so the choice
    // below yields a reference and copies nothing.
    const std::vector<Json*> none;
    for (size_t i = 0; i < grid_days.size(); ++i) {
        auto found = by_day.find(grid_days[i]);
        auto* cell =
            new DayCell(grid_host, grid_days[i], *this, found == by_day.end() ? none : found->second);
        auto* wrap = frame(grid_host, GLASS);
        auto* wl = vbox(wrap);
        wl->setContentsMargins(0, 3, 0, 3);
        wl->addWidget(cell, 0, Qt::AlignHCenter);
        cell->setParent(wrap);
        // Row 0 holds the weekday names, hence the 1. Since grid_days starts on a Sunday, i % 7 is
        // the weekday column: i = 9 lands in row 2 under TUE.
        g->addWidget(wrap, 1 + static_cast<int>(i / 7), static_cast<int>(i % 7));
    }
    return card;
}

Card* CalendarPage::_selected_day_card(const std::vector<year_month_day>& grid_days,
                                       const DayAlarms& by_day) {
    // The button below captures this copy, so the form opens for the day this card was built for.
    const year_month_day sel = cal_day;
    auto* card = new Card(nullptr, BG, GLASS, BORDER, 20, 18, 16);
    auto* l = vbox(card->body);
    auto* top = frame(card->body, GLASS);
    auto* tl = hbox(top);
    tl->addWidget(label(top, q(long_date(LocalDateTime{local_days{cal_day}})), 14, TEXT, GLASS, FD));
    tl->addStretch(1);
    const QFont f(FS, 9, QFont::Bold);
    tl->addWidget(new RButton(
        top, "\uFF0B  Add alarm on this day", [this, sel] { open_form({}, sel); }, GLASS, TEAL, INK_ON_ACCENT,
        &f, 16, 8));
    l->addWidget(top);
    // Turning the month leaves cal_day where it was, so the picked day can lie outside the grid.
    // by_day does not cover it then, and its alarms are looked up separately. Inside the grid, a
    // day missing from the map simply has none.
    std::vector<Json*> alarms;
    if (sel < grid_days.front() || sel > grid_days.back())
        alarms = alarms_on(store_.alarms(), sel);
    else if (auto found = by_day.find(sel); found != by_day.end())
        alarms = found->second;
    if (alarms.empty()) {
        l->addSpacing(12);
        l->addWidget(label(card->body, "No alarms on this day.", 10, MUTED, GLASS), 0, Qt::AlignLeft);
        l->addSpacing(2);
    }
    for (const Json* a : alarms)
        l->addWidget(_mini_row(card->body, *a));
    return card;
}

QWidget* CalendarPage::_mini_row(QWidget* parent, const Json& a) {
    auto* r = frame(parent, GLASS);
    auto* l = hbox(r);
    l->setContentsMargins(0, 6, 0, 6);
    const bool on = flag_of(a, "enabled", false);
    // The bar shows the priority colour for an enabled alarm and the plain border colour for a
    // paused one.
    auto* bar = frame(r, on ? std::string(priority_or(text_or(a, "priority"), "Normal").colour)
                            : std::string(BORDER));
    bar->setFixedSize(3, 36);
    l->addWidget(bar);
    l->addSpacing(12);
    auto* block = frame(r, GLASS);
    auto* bl = vbox(block);
    const auto when = alarm_dt(a);
    const std::string t12 = when ? clock_text(*when) : "--:--";
    const std::string t24 = when ? format_time(*when, "%H:%M") : "--:--";
    bl->addWidget(label(block, q(t12 + "   /   " + t24), 11, TEXT, GLASS, FS, true));
    bl->addSpacing(2);
    const std::string cat = text_or(a, "category");
    const std::string glyph(CAT_MAP(cat).glyph);
    bl->addWidget(label(block, q(glyph + " " + cat + "  \u2022  " + text_or(a, "title")), 9, MUTED, GLASS));
    l->addWidget(block);
    l->addStretch(1);
    const QFont f(FS, 9);
    const std::string id = text_or(a, "id");
    l->addWidget(new RButton(
        r, "Open", [this, id] { open_form(id); }, GLASS, GLASS_HI, TEXT, &f, 14, 6));
    return r;
}

// Moves only the month shown; the picked day and its list stay.
void CalendarPage::_month_step(int delta) {
    const year_month_day m = cal_month;
    const int index = static_cast<int>(static_cast<unsigned>(m.month())) - 1 + delta;
    // Division in C++ rounds towards zero, but a step back past January needs rounding down.
    // January with delta -1 gives index -1, years -1 and month 12, so December of the year before;
    // December with delta 1 gives index 12, years 1 and month 1.
    const int years = index >= 0 ? index / 12 : -((-index + 11) / 12);
    const int month = index - years * 12 + 1;
    cal_month = year{static_cast<int>(m.year()) + years} / month / 1;
    refresh();
}

// Unlike the month buttons, this moves the picked day as well, so the list below shows today's
// alarms.
void CalendarPage::_month_today() {
    const year_month_day t = ymd_of(current());
    cal_day = t;
    cal_month = t.year() / t.month() / 1;
    refresh();
}

// Every way of choosing a single day in the grid ends here. The refresh runs even when the month
// stays, because the marked cell and the list below depend on cal_day.
void CalendarPage::pick_day(year_month_day d) {
    cal_day = d;
    // The year too: a day picked a whole year from the month shown switches the grid.
    if (d.year() / d.month() != cal_month.year() / cal_month.month())
        cal_month = d.year() / d.month() / 1;
    refresh();
}

} // namespace tw
