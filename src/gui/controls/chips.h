// A chip bar (rows of glass pills, one selected) and the three-column time wheel.
#pragma once

#include "controls/accessible.h"
#include "controls/buttons.h"
#include "controls/focus.h"
#include "look/palette.h"
#include "model/records.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tw {

class ChipBar;

// One choice: a value (text or number) and its label. A plain text stands for
// the pair (text, text).
struct ChipOption {
    Json value;
    std::string label;
    ChipOption(const char* text) : value(text), label(text) {}
    ChipOption(std::string text) : value(text), label(std::move(text)) {}
    ChipOption(Json v, std::string l) : value(std::move(v)), label(std::move(l)) {}
};

// A checkable button in a group of its bar's chips, the chosen one checked, so
// screen readers hear a radio button.
class Chip : public GlassButton {
    Q_OBJECT
public:
    Chip(ChipBar* bar, ChipOption option);
    void paint_state(bool hovered);
    // Checked when chosen; no sound, no callback.
    void sync();

    ChipBar* bar;
    Json value;
    QString label;
    int body_w, body_h, glow;
    bool hovered = false;
    QImage image;

protected:
    std::optional<TileRequest> tile() const override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    // Space or Enter picks; the arrow keys move to the neighbouring chip.
    void keyPressEvent(QKeyEvent*) override;
    void activate() override;

private:
    bool syncing_ = false;
};

class ChipBar : public QWidget {
    Q_OBJECT
public:
    ChipBar(QWidget* parent, std::string bg, std::vector<ChipOption> options, Json value,
            std::function<void(const Json&)> on_change = {}, std::string accent = TEAL, int per_row = 8,
            int font_size = 9);

    // Greys out (or restores) every chip; the selected value stays.
    void set_enabled(bool on);
    // What a press on a chip does.
    void pick(const Json& v);

    std::string bg;
    std::vector<ChipOption> options;
    Json value;
    bool enabled = true;
    std::function<void(const Json&)> on_change;
    std::string accent;
    int per_row, font_size;
    std::vector<Chip*> chips;
    std::vector<QWidget*> rows;

private:
    void repaint_all();
};

// What digits typed on the time wheel mean: "9" is 9:00, "93" 9:30, "900" 9:00,
// "0930" 09:30 and "1745" 17:45 (four digits give the 24-hour time, fewer keep
// AM or PM as they are). Nothing while the digits cannot start a time.
struct TypedTime {
    int hour12 = 12; // 1..12
    int minute = 0;
    int meridiem = -1; // 0 AM, 1 PM, -1 unchanged
};
std::optional<TypedTime> typed_time(const QString& digits);

// A time of day as hour (1..12), minute and AM/PM, moved by the mouse wheel, by
// clicks on the neighbour values, by the arrow keys or by typing the time. Screen
// readers see its columns as three spin buttons.
class TimeWheel : public QWidget, public AccessibleParts {
    Q_OBJECT
public:
    // height and row_h are scaled through S.
    TimeWheel(QWidget* parent, std::string bg, int hour24 = 8, int minute = 0,
              std::function<void()> on_change = {}, int height = 214, int row_h = 42);

    // (hour 0..23, minute 0..59)
    std::pair<int, int> get() const;
    // The three columns' texts as shown at the centre.
    QString shown(int column) const;

    int _col_at(double x) const;
    void _move(int column, int step);

    std::string bg;
    std::function<void()> on_change;
    int row_h;
    int index[3] = {0, 0, 0}; // hour, minute, meridiem
    int key_column = 0;       // the column the arrow keys turn

    QAccessible::Role accessible_role() const override { return QAccessible::SpinBox; }
    int own_part() const override { return key_column; }
    std::vector<AccessiblePart> accessible_parts() const override;
    void set_part_value(int column, int value) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    // Up and Down turn the marked column; Left and Right pick the column; digits
    // type the time, A and P pick AM or PM.
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    FocusMark* mark_;
    QString typed_;
    QElapsedTimer since_typed_;
    bool type_digit(QChar digit);
    void set_index(int column, int i);
    void changed(int column);
    void name_for_readers();
};

} // namespace tw
