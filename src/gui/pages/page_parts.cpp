/*
 * Builds the small widgets that pages are made of: bare layouts, filled frames, cards, chip rows,
 * a text box and a day stepper. The functions keep no state of their own. Cards are layered:
 * add_card calls held_card, which puts the card in a holder for its outer margins, and box_of
 * finds or makes the layout that the holder joins.
 */
#include "pages/page_parts.h"

#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/fill.h"
#include "controls/forms.h"
#include "host/host.h"
#include "look/vector_glass.h"
#include "model/rules.h"
#include "model/text_format.h"

#include <QFontMetrics>
#include <QLabel>
#include <algorithm>

namespace tw::parts {

// Counts whole code points rather than UTF-16 units, so an emoji is never split in half. The dots
// come on top of n: with n = 200, a text of 201 characters becomes 200 plus "...", 203 in all.
QString cut_chars(const QString& s, qsizetype n) {
    const QList<uint> chars = s.toUcs4();
    if (chars.size() <= n)
        return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), n) + "...";
}

// Zeroes the margins the style would supply, so outer gaps come only from what the caller sets
// afterwards.
QVBoxLayout* vbox(QWidget* w, int spacing) {
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

QHBoxLayout* hbox(QWidget* w, int spacing) {
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A widget without a layout gets a vertical one; one that needs a row must be given its hbox
// first. Any layout already there must be a box layout, as Qt installs no second one.
QBoxLayout* box_of(QWidget* w) {
    if (auto* l = qobject_cast<QBoxLayout*>(w->layout()))
        return l;
    return vbox(w);
}

QWidget* frame(QWidget* parent, const std::string& bg) {
    auto* f = new QWidget(parent);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, qcolor(bg));
    f->setPalette(pal);
    fill_background(f);
    return f;
}

QLabel* caption(QWidget* parent, const QString& text, const char* colour) {
    return label(parent, text, 8, colour, GLASS, FS, true);
}

QWidget* holder(QWidget* parent, QWidget* child, QMargins around, const std::string& bg) {
    QWidget* h = bg.empty() ? new QWidget(parent) : frame(parent, bg);
    vbox(h)->setContentsMargins(around);
    child->setParent(h);
    h->layout()->addWidget(child);
    return h;
}

// Returns the card, not its holder: whoever places it must lay out card->parentWidget(). The body
// already has its vertical layout, so box_of(card->body) finds it.
Card* held_card(QWidget* parent, const CardLook& look, QMargins around) {
    auto* card = new Card(nullptr, BG, look.fill, look.border, look.radius, look.padx, look.pady);
    holder(parent, card, around, BG);
    vbox(card->body);
    return card;
}

Card* add_card(QWidget* body, const CardLook& look, QMargins around) {
    Card* card = held_card(body, look, around);
    // Adding the card itself would pull it out of its holder and lose the margins around it.
    box_of(body)->addWidget(card->parentWidget());
    return card;
}

std::vector<ChipOption> number_chips(std::span<const int> values,
                                     const std::function<std::string(int)>& label_of) {
    std::vector<ChipOption> out;
    for (int v : values)
        out.emplace_back(Json(v), label_of(v));
    return out;
}

ChipBar* snooze_chips(QWidget* parent, const Json& value, std::function<void(const Json&)> on_change,
                      int per_row) {
    const auto minutes = number_chips(SNOOZE_CHOICES, [](int m) { return std::to_string(m) + " min"; });
    return new ChipBar(parent, GLASS, minutes, value, std::move(on_change), TEAL, per_row);
}

GlassText* text_box(QWidget* parent, const QString& text, QLabel* cap, const QString& name, int pad_y,
                    int pad_x) {
    auto* box = new GlassText(parent);
    label_entry(box, cap, name);
    box->setPlainText(text);
    box->setFont(font_of(FS, 11));
    box->setFrameShape(QFrame::NoFrame);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The first arg call fills %1 to %4 in one pass; the next two fill the lowest markers left, %5
    // and then %6, so pad_y must come before pad_x.
    box->setStyleSheet(QString("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                               " padding: %5px %6px; selection-background-color: %4; }"
                               "QPlainTextEdit:focus { border: 1px solid %4; }")
                           .arg(GLASS_HI, TEXT, BORDER, BORDER_HI)
                           .arg(pad_y)
                           .arg(pad_x));
    // Six lines, the padding above and below, 2 for the two 1px borders and 8 spare: a line
    // spacing of 18 with pad_y 6 gives 108 + 12 + 2 + 8 = 130. Measured after setFont, as it reads
    // the box's font.
    box->setFixedHeight(QFontMetrics(box->font()).lineSpacing() * 6 + 2 * pad_y + 2 + 8);
    return box;
}

// The label comes back empty; the caller writes the date and rewrites it when step is called with
// -1 or 1. Both buttons keep their own copy of step.
QLabel* day_stepper(QWidget* row, const std::function<void(int)>& step, const StepperLook& look) {
    auto* l = box_of(row);
    l->addWidget(new IconButton(
        row, "\u2039", [step] { step(-1); }, GLASS, GLASS_HI, TEXT, look.button, look.glyph, "Previous day"));
    QLabel* date = label(row, {}, look.text, TEXT, GLASS, FS, true);
    date->setContentsMargins(look.pad, 0, look.pad, 0);
    // Must follow the margins, which are counted into the fixed width.
    hold_date_width(date);
    l->addWidget(date);
    l->addWidget(new IconButton(
        row, "\u203A", [step] { step(1); }, GLASS, GLASS_HI, TEXT, look.button, look.glyph, "Next day"));
    return date;
}

// Without a content frame, w is left unplaced.
void add_to_content(Host& host, QWidget* w, int stretch) {
    if (QWidget* content = host.content_frame())
        box_of(content)->addWidget(w, stretch);
}

// Fixes the width at the longest date, so the label keeps its size as the text changes.
void hold_date_width(QLabel* l) {
    // Every weekday meets every month within one year.
    const QFontMetrics fm(l->font());
    int widest = 0;
    const std::chrono::year_month_day first{std::chrono::year{2027} / 1 / 1};
    for (int i = 0; i < 365; ++i)
        widest = std::max(widest, fm.horizontalAdvance(q(long_date(at(add_days(first, i), 0, 0)))));
    const QMargins m = l->contentsMargins();
    l->setFixedWidth(widest + m.left() + m.right() + 2);
    l->setAlignment(Qt::AlignCenter);
}

} // namespace tw::parts
