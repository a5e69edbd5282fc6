// Small pieces the pages share: date arithmetic on calendar days, box layouts
// without margins, cards, captions, chips from tables, text boxes, and the
// content frame's upkeep.
#pragma once

#include "controls/chips.h"
#include "look/palette.h"
#include "model/time.h"

#include <QBoxLayout>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QLabel;

namespace tw {

class Card;
class GlassText;
class Host;

namespace parts {

inline std::chrono::year_month_day day_of(LocalDateTime t) {
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(t)};
}
inline LocalDateTime at(std::chrono::year_month_day d, int hour, int minute) {
    return LocalDateTime{std::chrono::local_days{d}} + std::chrono::hours{hour} +
           std::chrono::minutes{minute};
}
inline std::chrono::year_month_day add_days(std::chrono::year_month_day d, int n) {
    return std::chrono::year_month_day{std::chrono::local_days{d} + std::chrono::days{n}};
}
inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
// The time of day of t, to the minute.
struct HourMinute {
    int hour = 0, minute = 0;
};
inline HourMinute hour_minute(LocalDateTime t) {
    const std::chrono::hh_mm_ss tod{t - std::chrono::floor<std::chrono::days>(t)};
    return {static_cast<int>(tod.hours().count()), static_cast<int>(tod.minutes().count())};
}
// The first n characters of s and "..." when s is longer; characters, not UTF-16
// units, so an emoji is never cut in half.
QString cut_chars(const QString& s, qsizetype n);

// A vertical or horizontal box on w with no margins and the given spacing.
QVBoxLayout* vbox(QWidget* w, int spacing = 0);
QHBoxLayout* hbox(QWidget* w, int spacing = 0);
// w's box layout, made vertical when w has none yet.
QBoxLayout* box_of(QWidget* w);
// A plain frame filled with colour bg.
QWidget* frame(QWidget* parent, const std::string& bg);

inline QFont font_of(const char* family, int points, bool bold = false) {
    return QFont(family, points, bold ? QFont::Bold : QFont::Normal);
}
// The small bold capitals over a block of a card.
QLabel* caption(QWidget* parent, const QString& text, const char* colour = MUTED);

// A card's colours and padding; the defaults are the pages' glass card.
struct CardLook {
    std::string fill = GLASS, border = BORDER;
    int radius = 20, padx = 18, pady = 16;
};
inline constexpr QMargins CARD_GAP{6, 6, 6, 6};
// child in a holder that keeps it `around` px from its neighbours; the holder is
// filled with bg, or clear when bg is empty.
QWidget* holder(QWidget* parent, QWidget* child, QMargins around, const std::string& bg = {});
// A card in a holder of the page colour; the card's body has a vertical box and
// the holder, its parent, is for the caller to place.
Card* held_card(QWidget* parent, const CardLook& look = {}, QMargins around = CARD_GAP);
// A held card at the bottom of body's box.
Card* add_card(QWidget* body, const CardLook& look = {}, QMargins around = CARD_GAP);

// One chip per whole number, labelled by label_of.
std::vector<ChipOption> number_chips(std::span<const int> values,
                                     const std::function<std::string(int)>& label_of);
// One chip per name in a table of names or of records with a name.
template <class Table> std::vector<ChipOption> name_chips(const Table& table) {
    std::vector<ChipOption> out;
    for (const auto& entry : table) {
        if constexpr (requires { entry.name; })
            out.emplace_back(std::string(entry.name));
        else
            out.emplace_back(std::string(entry));
    }
    return out;
}
// The snooze lengths as "N min" chips on glass, value chosen.
ChipBar* snooze_chips(QWidget* parent, const Json& value, std::function<void(const Json&)> on_change,
                      int per_row = 8);

// A glass text box six lines high, named for screen readers by caption and name,
// its text padded pad_y and pad_x px from the border.
GlassText* text_box(QWidget* parent, const QString& text, QLabel* cap, const QString& name, int pad_y,
                    int pad_x);

// How big the day stepper's parts are: its buttons and glyphs, the date's points
// and the room on either side of the date.
struct StepperLook {
    int button, glyph, text, pad;
};
// "‹ date ›" on the row: the arrows call step with -1 and +1 days; returns the
// date line, sized for the widest date so the arrows stay put.
QLabel* day_stepper(QWidget* row, const std::function<void(int)>& step, const StepperLook& look);

// Puts w at the bottom of the content frame.
void add_to_content(Host& host, QWidget* w, int stretch = 0);
// Sizes a label that shows long dates for the widest of them, the text centred,
// so the arrows on either side stay put as the date changes.
void hold_date_width(QLabel* l);

} // namespace parts
} // namespace tw
