// The glass push buttons and the switch. Each body is a rendered tile (vector glass
// when none can be made) drawn transparent around the body, so whatever the parent
// paints (the window backdrop, a card) shows through the corners and the glow.
#pragma once

#include "controls/focus.h"
#include "look/palette.h"

#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>
#include <string>

namespace tw {

// A pill-shaped push button with a text label; acts on the release after a press.
class RButton : public QWidget {
    Q_OBJECT
public:
    // padx and pady are scaled through S; the font defaults to (FS, 10, bold).
    RButton(QWidget* parent, const QString& text, std::function<void()> command = {}, std::string bg = BG,
            std::string fill = GLASS_HI, std::string fg = TEXT, const QFont* font = nullptr, int padx = 18,
            int pady = 10);

    // Replaces the label and repaints in the normal state; the size stays.
    void set_text(const QString& text);

    std::string page_bg, base, fg;
    QFont font;
    QString text;
    std::function<void()> command;
    int body_w = 0, body_h = 0, glow = 0;
    bool hover = false, press = false;
    QImage image; // the tile shown, held past its eviction from the cache

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    FocusMark mark_;
    bool armed_ = false;
};

// A circular button with one glyph; acts on the press.
class IconButton : public QWidget {
    Q_OBJECT
public:
    IconButton(QWidget* parent, const QString& glyph, std::function<void()> command = {}, std::string bg = BG,
               std::string fill = GLASS_HI, std::string fg = TEXT, int size = 38, int font_size = 15);

    std::string page_bg, base, fg;
    QString glyph;
    std::function<void()> command;
    int size = 0, font_size = 15, glow = 0;
    bool hover = false;
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    FocusMark mark_;
};

// An on/off toggle with a white knob; acts on the press.
class Switch : public QWidget {
    Q_OBJECT
public:
    Switch(QWidget* parent, std::string bg, bool value = true, std::function<void(bool)> command = {},
           std::string on_color = TEAL);

    // Sets the state and repaints; no command, no sound.
    void set(bool value);
    bool get() const { return value; }

    std::string page_bg, on_color;
    bool value;
    std::function<void(bool)> command;
    int track_w, track_h, glow;
    QImage image;

    std::string track_colour() const;
    // The knob's centre and radius in widget coordinates.
    QPointF knob_centre() const;
    double knob_radius() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    FocusMark mark_;
    void flip();
};

} // namespace tw
