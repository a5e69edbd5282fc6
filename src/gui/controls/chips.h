// A chip bar (rows of glass pills, one selected) and the three-column time wheel.
#pragma once

#include "controls/focus.h"
#include "look/palette.h"
#include "model/records.h"

#include <QImage>
#include <QWidget>
#include <functional>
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

class Chip : public QWidget {
    Q_OBJECT
public:
    Chip(ChipBar* bar, ChipOption option);
    void paint_state(bool hovered);

    ChipBar* bar;
    Json value;
    QString label;
    int body_w, body_h, glow;
    bool hovered = false;
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    // Space or Enter picks; the arrow keys move to the neighbouring chip.
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    FocusMark mark_;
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

// A time of day as hour (1..12), minute and AM/PM, moved by the mouse wheel or by
// clicks on the neighbour values.
class TimeWheel : public QWidget {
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

protected:
    void paintEvent(QPaintEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    // Up and Down turn the marked column; Left and Right pick the column.
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    FocusMark mark_;
};

} // namespace tw
