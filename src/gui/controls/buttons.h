// The glass push buttons and the switch. Each body is a rendered tile (vector glass
// when none can be made) drawn transparent around the body, so whatever the parent
// paints (the window backdrop, a card) shows through the corners and the glow.
#pragma once

#include "controls/focus.h"
#include "look/palette.h"
#include "look/tiles.h"

#include <QAbstractButton>
#include <QFont>
#include <QImage>
#include <functional>
#include <optional>
#include <string>

namespace tw {

// What a screen reader says for a label: without the drawn symbols in front
// ("✓  Save alarm" is "Save alarm", "+1 week" stays).
QString spoken(const QString& text);

// What every drawn button shares: a Qt button underneath (so screen readers see a
// button with a press action, or a check box for a checkable one), Tab focus with
// the focus mark, and Space or Enter to press it.
class GlassButton : public QAbstractButton {
    Q_OBJECT
public:
    GlassButton(QWidget* parent, const QString& name);

protected:
    // What Space does (and Enter or Return, unless space_only): the click sound,
    // then clicked().
    virtual void activate();
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    // The tile the button paints in its present state, if it paints one.
    virtual std::optional<TileRequest> tile() const { return std::nullopt; }
    // A button about to be painted has its tile rendered ahead, beside the work
    // that comes before the paint.
    void showEvent(QShowEvent*) override;
    bool focus_shown() const { return mark_->shown(); }
    bool space_only = false;

private:
    FocusMark* mark_;
};

// A pill-shaped push button with a text label; acts on the release after a press.
class RButton : public GlassButton {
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
    std::optional<TileRequest> tile() const override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override {}

private:
    bool armed_ = false;
};

// A circular button with one glyph; acts on the press.
class IconButton : public GlassButton {
    Q_OBJECT
public:
    // name is what the button does, for screen readers and its tooltip ("Close").
    IconButton(QWidget* parent, const QString& glyph, std::function<void()> command = {}, std::string bg = BG,
               std::string fill = GLASS_HI, std::string fg = TEXT, int size = 38, int font_size = 15,
               const QString& name = {});

    std::string page_bg, base, fg;
    QString glyph;
    std::function<void()> command;
    int size = 0, font_size = 15, glow = 0;
    bool hover = false;
    QImage image;

protected:
    std::optional<TileRequest> tile() const override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
};

// An on/off toggle with a white knob; acts on the press. A checkable button, named
// by the row it stands in.
class Switch : public GlassButton {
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
    std::optional<TileRequest> tile() const override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void activate() override;

private:
    bool syncing_ = false;
    void flip(bool to);
};

} // namespace tw
