/*
 * Draws and runs two choosers: a wrapping bar of pills with one selected value, and a three-column
 * time picker. A press on a chip goes to ChipBar::pick, which stores the value, repaints the chips
 * and then reports it through on_change. Chips keep no selected flag; while painting they compare
 * their own value with the bar's. The time picker sends mouse wheel, clicks and the Up and Down
 * keys through _move, which changes one entry of index, and get turns those entries back into
 * 24-hour time.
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

// drawText places the baseline, not the top, so the text box's top edge is moved down by the
// ascent. With height 20 and ascent 16, a centre at y = 50 puts the baseline at 50 - 10 + 16 = 56.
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
    : QWidget(nullptr), bar(bar_), value(std::move(option.value)),
      label(QString::fromStdString(option.label)) {
    // Reads font_size through bar, so the bar must have set it before it creates chips.
    const QFontMetrics fm(chip_font(bar->font_size));
    body_w = fm.horizontalAdvance(label) + S(28);
    body_h = fm.lineSpacing() + S(16);
    glow = S(6);
    // The glow margin is reserved whether or not the chip is selected, so a change of selection
    // never moves the layout.
    setFixedSize(body_w + 2 * glow, body_h + 2 * glow);
    setCursor(Qt::PointingHandCursor);
    take_tab_focus(this, label);
}

// Selection and enabled state are read from bar at paint time, so this call also serves to refresh
// a chip after either has changed.
void Chip::paint_state(bool h) {
    hovered = h;
    update();
}

void Chip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool selected = value == bar->value;
    const bool on = bar->enabled;
    std::string body = on ? (selected ? bar->accent : GLASS_HI) : GLASS_LO;
    const char* fg = on ? (selected ? INK_ON_ACCENT : TEXT_DIM) : "#4a5a62";
    const int g = (selected && on) ? glow : 0;
    image = glass_tile(body_w, body_h, body_h / 2, body, "", (selected || hovered) ? 0.55 : 0.36, g,
                       hovered && on, false, nullptr, std::nullopt, devicePixelRatioF());
    // The body stays at (glow, glow) in both cases: with glow 6, a glowing tile starts at 0 and
    // one without glow at 6.
    if (!image.isNull())
        p.drawImage(QPointF(glow - g, glow - g), image);
    else
        glass_body(p, glow, glow, glow + body_w, glow + body_h, body_h / 2.0, body, 0.4);
    centred_text(p, chip_font(bar->font_size), qcolor(fg), QPointF(glow + body_w / 2.0, glow + body_h / 2.0),
                 label);
    if (hasFocus() && mark_.shown())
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
    // A held key picks once; its repeats fall through to the base class below.
    if (presses(e) && !e->isAutoRepeat()) {
        e->accept();
        bar->pick(value);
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
    // Adding n keeps the left side from going negative, so the ends join: of 5 chips, a step of -1
    // from the first gives (0 - 1 + 5) % 5 = 4.
    const std::ptrdiff_t next = ((at - all.begin()) + step + n) % n;
    // Only focus moves, the selection stays. The Tab reason makes FocusMark show the ring on the
    // chip reached.
    all[static_cast<size_t>(next)]->setFocus(Qt::TabFocusReason);
}

void Chip::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    mark_.focus_in(e);
    update();
}

void Chip::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    mark_.focus_out(e);
    update();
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
        // per_row is at least 1, clamped in the constructor, so the remainder is defined. With 8
        // per row, option 0 opens the first row and option 8 the second.
        if (i % per_row == 0) {
            auto* row = new QWidget(this);
            line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(7); // 7 px to the right of each chip
            col->addWidget(row, 0, Qt::AlignLeft);
            rows.push_back(row);
        }
        auto* chip = new Chip(this, options[i]);
        chip->setParent(rows.back());
        line->addWidget(chip);
        chips.push_back(chip);
    }
    // Added after the chips, so the spare width lies to the right of the last one.
    for (QWidget* row : rows)
        static_cast<QHBoxLayout*>(row->layout())->addStretch(1);
}

// Also drops the hover look, which returns when the pointer next enters a chip.
void ChipBar::repaint_all() {
    for (Chip* c : chips)
        c->paint_state(false);
}

// The value is stored before on_change runs, so a callback that reads the bar sees the new choice.
// Picking the selected value again still clicks and reports.
void ChipBar::pick(const Json& v) {
    if (!enabled)
        return;
    play_click();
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
    : QWidget(parent), bg(std::move(bg_)), on_change(std::move(on_change_)), row_h(S(row_h_)) {
    // The double remainder brings negative hours into 0..11 too. Hours 0 and 12 both give 0, shown
    // as 12 and stored as index 11; hour 13 gives 1, stored as index 0.
    const int h12 = ((hour24 % 12) + 12) % 12;
    index[0] = (h12 == 0 ? 12 : h12) - 1;
    index[1] = ((minute % 60) + 60) % 60;
    index[2] = hour24 >= 12 ? 1 : 0;
    setFixedHeight(S(height));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A wheel is turned rather than pressed: the ordinary arrow.
    setCursor(Qt::ArrowCursor);
    take_tab_focus(this, "Time");
}

// Index 11 (shown as 12) becomes 0 before the PM half adds 12, so 12 AM is 0 and 12 PM is 12;
// index 6 with PM gives 7 + 12 = 19.
std::pair<int, int> TimeWheel::get() const {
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

// Picks the column with the nearest centre, so every x belongs to one. At width 300 the centres
// are 96, 150 and 207, and x = 120 goes to column 0 (24 away against 30).
int TimeWheel::_col_at(double x) const {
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

// Hours and minutes wrap without carrying: minute 59 plus 1 gives 0 and the hour stays, and going
// from 12 to 1 leaves AM/PM alone. AM/PM stops at its ends, and on_change runs even when it did
// not move.
void TimeWheel::_move(int column, int step) {
    if (column == 2)
        index[2] = std::clamp(index[2] + step, 0, 1);
    else
        index[column] = ((index[column] + step) % COUNTS[column] + COUNTS[column]) % COUNTS[column];
    update();
    if (on_change)
        on_change();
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
        // Two neighbours are drawn on either side of the centre. Minute 0 shows 58, 59, 00, 01,
        // 02, while AM/PM has no wrapped neighbours and leaves those places empty.
        for (int off = -2; off <= 2; ++off) {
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
    if (hasFocus() && mark_.shown()) {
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
    // One step per event, whatever the size of delta; a positive delta brings the value above into
    // the centre.
    _move(_col_at(e->position().x()), delta > 0 ? -1 : 1);
}

void TimeWheel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    // Distance from the centre in rows: with row_h 42, a click 50 px below gives 1.19, so step 1.
    // A click on the centre row gives 0 and changes nothing.
    const double rows = (e->position().y() - height() / 2.0) / row_h;
    const int step = static_cast<int>(std::nearbyint(rows)); // halves to the even neighbour
    if (step != 0)
        _move(_col_at(e->position().x()), step);
}

void TimeWheel::keyPressEvent(QKeyEvent* e) {
    // The keypad flag is let through because macOS sets it on the arrow keys.
    if (e->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Up:
        _move(key_column, -1);
        break;
    case Qt::Key_Down:
        _move(key_column, 1);
        break;
    case Qt::Key_Left:
        // Changes only which column the keys turn, so on_change is not called.
        key_column = std::max(0, key_column - 1);
        update();
        break;
    case Qt::Key_Right:
        key_column = std::min(2, key_column + 1);
        update();
        break;
    default:
        QWidget::keyPressEvent(e);
        // Returns before accept, so unused keys can go on to the parent.
        return;
    }
    e->accept();
}

void TimeWheel::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    mark_.focus_in(e);
    update();
}

void TimeWheel::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    mark_.focus_out(e);
    update();
}

} // namespace tw
