/*
 * Runs two pickers: rows of chips of which one is chosen, and a wheel with hour, minute and AM/PM
 * columns. The bar's value alone decides which chip is chosen; a press, key or screen reader's
 * toggle goes to pick(), which stores the value, brings the chips into line and then calls
 * on_change. The wheel keeps one index per column. Mouse, keys, typed digits and screen readers
 * write the indices first and then call changed(), which repaints, tells screen readers and calls
 * on_change last.
 */
#include "controls/chips.h"

#include "controls/click.h"
#include "controls/focus.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/tiles.h"
#include "look/vector_glass.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstddef>

namespace tw {

namespace {

void centred_text(QPainter& p, const QFont& font, const QColor& colour, QPointF centre, const QString& text) {
    p.setFont(font);
    p.setPen(colour);
    const QFontMetricsF fm(font);
    p.drawText(
        QPointF(centre.x() - fm.horizontalAdvance(text) / 2, centre.y() - fm.height() / 2 + fm.ascent()),
        text);
}

QFont chip_font(int size) {
    return QFont(FS, size, QFont::Bold);
}

} // namespace

// ------------------------------------------------------------------ Chip

Chip::Chip(ChipBar* bar_, ChipOption option)
    : GlassButton(nullptr, spoken(QString::fromStdString(option.label))), bar(bar_),
      value(std::move(option.value)), label(QString::fromStdString(option.label)) {
    // The bar's font_size and value are read from here on, so the bar must have both set before it
    // creates a chip, as its initialiser list does.
    const QFontMetrics fm(chip_font(bar->font_size));
    body_w = fm.horizontalAdvance(label) + S(28);
    body_h = fm.lineSpacing() + S(16);
    glow = S(6);
    setFixedSize(body_w + 2 * glow, body_h + 2 * glow);
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    setAutoExclusive(true);
    sync();
    // A screen reader's toggle action picks the chip, as a press does.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // Only switching on picks. When Qt unchecks the chip chosen before, that arrives here too,
        // with on false.
        if (!syncing_ && on)
            bar->pick(value);
    });
}

void Chip::paint_state(bool h) {
    hovered = h;
    sync();
    update();
}

void Chip::sync() {
    const bool chosen = value == bar->value;
    if (isChecked() == chosen)
        return;
    // An exclusive button refuses to uncheck itself; a value no chip has leaves
    // all of them unchecked.
    syncing_ = true;
    // With exclusion off, setChecked() touches no sibling, so repaint_all() may visit the chips in
    // any order. syncing_ keeps the change from coming back as a pick.
    setAutoExclusive(false);
    setChecked(chosen);
    setAutoExclusive(true);
    syncing_ = false;
}

void Chip::activate() {
    bar->pick(value);
}

std::optional<TileRequest> Chip::tile() const {
    const bool selected = value == bar->value;
    const bool on = bar->enabled;
    // A disabled bar's chosen chip loses both accent and glow. The glow is also the tile's margin,
    // so paintEvent() shifts the tile: with a glow of 6, a chosen chip is drawn at 6 - 6 = 0 and
    // the others at 6 - 0 = 6.
    return TileRequest{body_w,
                       body_h,
                       body_h / 2,
                       on ? (selected ? bar->accent : GLASS_HI) : GLASS_LO,
                       (selected || hovered) ? 0.55 : 0.36,
                       (selected && on) ? glow : 0,
                       hovered && on,
                       false,
                       devicePixelRatioF()};
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool selected = value == bar->value;
    const bool on = bar->enabled;
    const char* fg = on ? (selected ? INK_ON_ACCENT : TEXT_DIM) : "#4a5a62";
    const TileRequest t = *tile();
    image = glass_tile(t);
    if (!image.isNull())
        p.drawImage(QPointF(glow - t.glow, glow - t.glow), image);
    else
        glass_body(p, glow, glow, glow + body_w, glow + body_h, body_h / 2.0, t.color, 0.4);
    centred_text(p, chip_font(bar->font_size), qcolor(fg), QPointF(glow + body_w / 2.0, glow + body_h / 2.0),
                 label);
    if (focus_shown())
        draw_focus_ring(p, QRectF(glow, glow, body_w, body_h), body_h / 2.0, rect(), bar->bg.c_str());
}

void Chip::enterEvent(QEnterEvent*) {
    paint_state(true);
}

void Chip::leaveEvent(QEvent*) {
    paint_state(false);
}

void Chip::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        bar->pick(value);
}

void Chip::keyPressEvent(QKeyEvent* e) {
    if (presses(e)) {
        GlassButton::keyPressEvent(e);
        return;
    }
    const int k = e->key();
    const int step = (k == Qt::Key_Right || k == Qt::Key_Down) ? 1
                     : (k == Qt::Key_Left || k == Qt::Key_Up)  ? -1
                                                               : 0;
    const auto& all = bar->chips;
    const auto at = std::find(all.begin(), all.end(), this);
    if (step == 0 || at == all.end()) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    const auto n = static_cast<std::ptrdiff_t>(all.size());
    // Adding n keeps the left operand from going negative. With 5 chips, Left on the first gives
    // (0 - 1 + 5) % 5 = 4, and Right on the last gives (4 + 1 + 5) % 5 = 0. The list runs across
    // all rows, and only the focus moves; the choice waits for a press.
    const std::ptrdiff_t next = ((at - all.begin()) + step + n) % n;
    all[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
}

// ------------------------------------------------------------------ ChipBar

ChipBar::ChipBar(QWidget* parent, std::string bg_, std::vector<ChipOption> options_, Json value_,
                 std::function<void(const Json&)> on_change_, std::string accent_, int per_row_,
                 int font_size_)
    : QWidget(parent), bg(std::move(bg_)), options(std::move(options_)), value(std::move(value_)),
      on_change(std::move(on_change_)), accent(std::move(accent_)), per_row(std::max(1, per_row_)),
      font_size(font_size_) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6); // each later row 6 px below the one above
    QHBoxLayout* line = nullptr;
    for (size_t i = 0; i < options.size(); ++i) {
        // per_row was raised to at least 1, so this never divides by zero. With 3 to a row, 7
        // options start rows at 0, 3 and 6.
        if (i % per_row == 0) {
            auto* row = new QWidget(this);
            line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(7); // 7 px to the right of each chip
            col->addWidget(row, 0, Qt::AlignLeft);
            rows.push_back(row);
        }
        auto* chip = new Chip(this, options[i]);
        // The row widget becomes the parent, and Qt's exclusion works only among buttons with the
        // same parent. A chip chosen in another row is therefore unchecked by sync(), not by Qt.
        chip->setParent(rows.back());
        line->addWidget(chip);
        chips.push_back(chip);
    }
    for (QWidget* row : rows)
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
}

void ChipBar::repaint_all() {
    // Hover is cleared even on the chip under the pointer, which gets it back at its next
    // enterEvent().
    for (Chip* c : chips)
        c->paint_state(false);
}

void ChipBar::pick(const Json& v) {
    if (!enabled)
        return;
    play_click();
    // Stored and painted before on_change runs, so the callback finds the bar in its new state.
    // Picking the value already chosen plays the sound and calls on_change again.
    value = v;
    repaint_all();
    if (on_change)
        on_change(value);
}

void ChipBar::set_enabled(bool on) {
    enabled = on;
    repaint_all();
}

// ------------------------------------------------------------------ TimeWheel

namespace {

constexpr double CENTRES[3] = {0.32, 0.5, 0.69};
constexpr int COUNTS[3] = {12, 60, 2};

} // namespace

TimeWheel::TimeWheel(QWidget* parent, std::string bg_, int hour24, int minute,
                     std::function<void()> on_change_, int height, int row_h_)
    : QWidget(parent), bg(std::move(bg_)), on_change(std::move(on_change_)), row_h(S(row_h_)),
      mark_(new FocusMark(this)) {
    install_accessible_parts();
    // In C++ the remainder of a negative number is negative, hence the second step. Hour 17
    // becomes 5 and index 4; hour 0 becomes 12 and index 11.
    const int h12 = ((hour24 % 12) + 12) % 12;
    index[0] = (h12 == 0 ? 12 : h12) - 1;
    index[1] = ((minute % 60) + 60) % 60;
    index[2] = hour24 >= 12 ? 1 : 0;
    setFixedHeight(S(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A wheel is turned rather than pressed: the ordinary arrow.
    setCursor(Qt::ArrowCursor);
    take_tab_focus(this, "Time");
    name_for_readers();
}

std::pair<int, int> TimeWheel::get() const {
    // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 AM gives 0, 12 PM gives
    // 12, and 5 PM (index 4) gives 5 + 12 = 17.
    const int hour = (index[0] + 1) % 12 + (index[2] == 1 ? 12 : 0);
    return {hour, index[1]};
}

static QString value_text(int column, int i) {
    if (column == 0)
        return QString::number(i + 1);
    if (column == 1)
        return QString::asprintf("%02d", i);
    return i == 0 ? QStringLiteral("AM") : QStringLiteral("PM");
}

QString TimeWheel::shown(int column) const {
    return value_text(column, index[column]);
}

int TimeWheel::_col_at(double x) const {
    // The nearest centre wins, so any x finds a column. At 400 px wide the centres are 128, 200
    // and 276; x = 170 is 42, 30 and 106 away and gives the minutes.
    int best = 0;
    double dist = 1e300;
    for (int c = 0; c < 3; ++c) {
        const double d = std::fabs(x - width() * CENTRES[c]);
        if (d < dist) { // strict: a tie keeps the leftmost
            dist = d;
            best = c;
        }
    }
    return best;
}

void TimeWheel::_move(int column, int step) {
    set_index(column, index[column] + step);
    changed(column);
}

void TimeWheel::set_index(int column, int i) {
    // AM/PM stops at its ends, while hours and minutes wrap: minute 59 + 1 gives 0, and 0 - 1
    // gives (-1 + 60) % 60 = 59. Nothing is carried, so passing minute 59 leaves the hour alone.
    if (column == 2)
        index[2] = std::clamp(i, 0, 1);
    else
        index[column] = (i % COUNTS[column] + COUNTS[column]) % COUNTS[column];
}

// Call this after writing index, since everything here reads it. on_change comes last, so an owner
// that calls get() has the new time.
void TimeWheel::changed(int column) {
    update();
    name_for_readers();
    announce_part_value(this, column, accessible_parts()[static_cast<size_t>(column)].value);
    if (on_change)
        on_change();
}

void TimeWheel::name_for_readers() {
    setAccessibleDescription(shown(0) + ":" + shown(1) + " " + shown(2));
}

std::vector<AccessiblePart> TimeWheel::accessible_parts() const {
    static const char* const names[3] = {"Hour", "Minute", "AM or PM"};
    std::vector<AccessiblePart> parts;
    const int w = width(), h = height();
    for (int c = 0; c < 3; ++c) {
        // A part's place in the list is its column number, which changed() and set_part_value()
        // rely on. Readers get the hour as 1 to 12, one more than its index.
        AccessiblePart p;
        p.name = names[c];
        p.role = QAccessible::SpinBox;
        const double cx = w * CENTRES[c];
        p.rect = QRect(static_cast<int>(cx - S(34)), static_cast<int>(h / 2.0 - row_h / 2.0), S(68), row_h);
        p.focused = key_column == c;
        p.has_value = true;
        p.value = c == 0 ? index[0] + 1 : index[c];
        p.min = c == 0 ? 1 : 0;
        p.max = c == 0 ? 12 : COUNTS[c] - 1;
        p.value_text = shown(c);
        parts.push_back(p);
    }
    return parts;
}

void TimeWheel::set_part_value(int column, int value) {
    if (column < 0 || column > 2)
        return;
    // Undoes the hour's offset from accessible_parts(). Numbers out of range are wrapped or
    // clamped by set_index(): hour 13 becomes index 12, then 0, which shows 1.
    set_index(column, column == 0 ? value - 1 : value);
    changed(column);
}

// Reads the digits typed so far as a time after each key, so the wheel follows along. Typing 1745
// gives 1 o'clock, 5 PM, 5:40 PM and 5:45 PM. A later digit can change the reading: 125 is 1:25,
// but 1250 is 12:50 PM. Hours or minutes that do not exist, and digits that make no time yet,
// return nothing.
std::optional<TypedTime> typed_time(const QString& digits) {
    const int n = static_cast<int>(digits.size());
    auto num = [&](int from, int len) { return digits.mid(from, len).toInt(); };
    auto from24 = [](TypedTime& t, int h24) {
        t.hour12 = h24 % 12 == 0 ? 12 : h24 % 12;
        t.meridiem = h24 >= 12 ? 1 : 0;
    };
    const bool afternoon = n >= 2 && num(0, 2) >= 13 && num(0, 2) <= 23; // "17", "174" on the way to 17:45
    TypedTime t;
    if (n == 1) {
        t.hour12 = num(0, 1);
    } else if (n == 2 && afternoon) {
        from24(t, num(0, 2));
    } else if (n == 2) {
        const int v = num(0, 2);
        if (v >= 1 && v <= 12)
            t.hour12 = v; // "09", "10", "12"
        else
            t.hour12 = num(0, 1), t.minute = num(1, 1) * 10; // "93" is 9:30
    } else if (n == 3 && (digits[0] == '0' || afternoon)) {
        from24(t, num(0, 2)); // "093" on the way to 09:30
        // With three digits the leading zero does not settle AM or PM, so -1 leaves that column as
        // it is. The fourth digit settles it: 0930 is AM.
        if (digits[0] == '0')
            t.meridiem = -1;
        t.minute = num(2, 1) * 10;
    } else if (n == 3) {
        t.hour12 = num(0, 1), t.minute = num(1, 2);
    } else if (n == 4) {
        if (num(0, 2) > 23)
            return std::nullopt;
        from24(t, num(0, 2));
        t.minute = num(2, 2);
    } else {
        return std::nullopt;
    }
    if (t.hour12 < 1 || t.hour12 > 12 || t.minute > 59)
        return std::nullopt;
    return t;
}

bool TimeWheel::type_digit(QChar digit) {
    // A pause starts a new time.
    if (!since_typed_.isValid() || since_typed_.elapsed() > 2000 || typed_.size() >= 4)
        typed_.clear();
    since_typed_.start();
    QString next = typed_ + digit;
    auto t = typed_time(next);
    // "0" and "00" are no time yet but can grow into 09 or 0030, so they are kept and the wheel
    // stays put. Otherwise the last digit starts again: 179 would mean 90 minutes, so it becomes 9
    // o'clock.
    if (!t && next != "0" && next != "00") {
        next = digit; // what cannot go on a time starts a new one
        t = typed_time(next);
    }
    typed_ = next;
    if (!t)
        return true;
    index[0] = t->hour12 - 1;
    index[1] = t->minute;
    if (t->meridiem >= 0)
        index[2] = t->meridiem;
    // One call covers all three columns, so the owner hears one change per digit.
    changed(0);
    return true;
}

void TimeWheel::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    if (w < 10)
        return;
    QPainter p(this);
    const double cy = h / 2.0;
    glass_body(p, S(26), cy - row_h / 2.0 - S(5), w - S(26), cy + row_h / 2.0 + S(5), S(16), GLASS_HI, 0.3);
    struct Look {
        const char* colour;
        int size;
        bool bold;
    };
    const Look looks[3] = {{TEXT, 25, true}, {"#5f727a", 19, false}, {"#3a474e", 15, false}};
    for (int c = 0; c < 3; ++c) {
        const double cx = w * CENTRES[c];
        for (int off = -2; off <= 2; ++off) {
            // Two rows are drawn either side of the centre. Hours and minutes wrap: at hour index
            // 0 the rows show 11, 12, 1, 2, 3. AM/PM leaves rows beyond its two values blank.
            int i = index[c] + off;
            if (c == 2) {
                if (i < 0 || i > 1)
                    continue;
            } else {
                i = ((i % COUNTS[c]) + COUNTS[c]) % COUNTS[c];
            }
            const Look& look = looks[std::abs(off)];
            centred_text(p, QFont(FS, look.size, look.bold ? QFont::Bold : QFont::Normal),
                         qcolor(look.colour), QPointF(cx, cy + off * row_h), value_text(c, i));
        }
    }
    if (mark_->shown()) {
        // Around the centre value of the column the arrow keys turn.
        const double cx = w * CENTRES[key_column];
        const double half = S(34);
        draw_focus_ring(p, QRectF(cx - half, cy - row_h / 2.0 - S(2), 2 * half, row_h + S(4)), S(14), rect(),
                        bg.c_str());
    }
}

void TimeWheel::wheelEvent(QWheelEvent* e) {
    // Taken here, so the page under the wheel does not scroll.
    e->accept();
    const int delta = e->angleDelta().y();
    if (delta == 0)
        return; // a sideways wheel
    _move(_col_at(e->position().x()), delta > 0 ? -1 : 1);
}

void TimeWheel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    const double rows = (e->position().y() - height() / 2.0) / row_h;
    // Brings the clicked row to the centre. With rows of 40 px, a click 45 px below the centre is
    // 1.125 rows and moves one step; 20 px is 0.5, rounds to 0 and does nothing.
    const int step = static_cast<int>(std::nearbyint(rows)); // halves to the even neighbour
    if (step != 0)
        _move(_col_at(e->position().x()), step);
}

void TimeWheel::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    const QString t = e->text();
    if (t.size() == 1 && t[0].isDigit()) {
        type_digit(t[0]);
        e->accept();
        return;
    }
    // Any other key ends the number being typed, so the next digit starts a new time.
    typed_.clear();
    switch (e->key()) {
    case Qt::Key_Up:
        _move(key_column, -1);
        break;
    case Qt::Key_Down:
        _move(key_column, 1);
        break;
    case Qt::Key_A:
    case Qt::Key_P:
        set_index(2, e->key() == Qt::Key_P ? 1 : 0);
        changed(2);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        key_column = std::clamp(key_column + (e->key() == Qt::Key_Right ? 1 : -1), 0, 2);
        update();
        announce_own_part(this);
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}

void TimeWheel::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // Digits typed before the focus left must not join those typed after it returns.
    typed_.clear();
}

void TimeWheel::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    typed_.clear();
}

} // namespace tw
