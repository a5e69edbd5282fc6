/*
 * Draws and runs the push buttons and the switch on top of QAbstractButton. For the looks, tile()
 * turns the present state into a request, showEvent() sends it ahead, and paintEvent() fetches the
 * picture or falls back to vector drawing before it adds label or knob and the focus ring. For the
 * action, mouse and key presses on RButton and IconButton end in click(), whose clicked() signal
 * runs the command. Switch goes through flip() instead, which sets the state before it runs the
 * command.
 */
#include "controls/buttons.h"

#include "controls/click.h"
#include "controls/focus.h"
#include "look/colour.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/tiles.h"
#include "look/vector_glass.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace tw {

namespace {

void draw_label(QPainter& p, const QFont& font, const std::string& colour, QPointF centre,
                const QString& text) {
    p.setFont(font);
    p.setPen(qcolor(colour));
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text);
    // Centred on the point: half the advance left, and the middle of the line box.
    p.drawText(QPointF(centre.x() - w / 2, centre.y() - fm.height() / 2 + fm.ascent()), text);
}

// On the window's page colour a button is see-through, so the backdrop shows
// around it; on any other page colour it stands on that colour, whatever its
// parent paints meanwhile (the popup's blinking body).
void paint_page(QPainter& p, const QWidget& w, const std::string& page_bg) {
    if (!page_bg.empty() && page_bg != BG)
        p.fillRect(w.rect(), qcolor(page_bg));
}

// A switch says what it turns on: the title of the row it stands in.
QString row_title(const QWidget* parent) {
    // Read once, while the Switch is being built, so the parent needs its row_title property
    // before that. No parent, no property or only spaces give "Switch".
    const QString t = parent ? parent->property("row_title").toString().trimmed() : QString();
    return t.isEmpty() ? QStringLiteral("Switch") : t;
}

} // namespace

// ------------------------------------------------------------------ GlassButton

QString spoken(const QString& text) {
    // Steps over UTF-16 units, so a symbol stored as a surrogate pair goes in two steps. For "✓
    // Save alarm" the loop stops at the first space, which is ASCII, and trimmed() takes the
    // spaces away. A label of drawn symbols alone would end up empty and is returned whole.
    qsizetype i = 0;
    // Drawn symbols go; plain ASCII ("+1 week") stays.
    while (i < text.size() && !text[i].isLetterOrNumber() && text[i].unicode() > 0x7f)
        ++i;
    const QString rest = text.mid(i).trimmed();
    return rest.isEmpty() ? text : rest;
}

GlassButton::GlassButton(QWidget* parent, const QString& name)
    : QAbstractButton(parent), mark_(new FocusMark(this)) {
    take_tab_focus(this, name);
}

void GlassButton::activate() {
    play_click();
    click();
}

void GlassButton::keyPressEvent(QKeyEvent* e) {
    const bool key =
        space_only ? e->key() == Qt::Key_Space && !(e->modifiers() & ~Qt::KeypadModifier) : presses(e);
    // A held key sends repeats, and without this test each would press the button again. Refused
    // keys go to QWidget's handler, which leaves them unaccepted for the parent.
    if (!key || e->isAutoRepeat()) {
        // Not the Qt button's own arrow-key moves: the owners decide.
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    activate();
}

void GlassButton::keyReleaseEvent(QKeyEvent* e) {
    // The press already acted.
    QWidget::keyReleaseEvent(e);
}

void GlassButton::showEvent(QShowEvent* e) {
    // The request is the one paintEvent() will make if the state stays the same, so the picture
    // can be ready by then. The default tile() returns nothing, and then nothing is fetched.
    if (const auto t = tile())
        prefetch_tile(*t);
    QAbstractButton::showEvent(e);
}

// ------------------------------------------------------------------ RButton

RButton::RButton(QWidget* parent, const QString& text_, std::function<void()> command_, std::string bg,
                 std::string fill, std::string fg_, const QFont* font_, int padx, int pady)
    : GlassButton(parent, spoken(text_)), page_bg(std::move(bg)), base(std::move(fill)), fg(std::move(fg_)),
      font(font_ ? *font_ : QFont(FS, 10, QFont::Bold)), text(text_), command(std::move(command_)) {
    // The font is copied, so the caller's need not outlive the button. If S() left numbers as they
    // are, a label 60 px wide with padx 18 would give a body of 60 + 36 = 96, and a glow of 8 on
    // each side a widget of 112.
    const QFontMetrics fm(font);
    body_w = fm.horizontalAdvance(text) + 2 * S(padx);
    body_h = fm.lineSpacing() + 2 * S(pady);
    glow = is_neutral(base) ? 0 : S(8);
    setFixedSize(body_w + 2 * glow, body_h + 2 * glow);
    setCursor(Qt::PointingHandCursor);
    // Mouse, keys and a screen reader's press action all arrive as clicked(). The command is
    // looked up at that moment, so it may be empty or replaced later.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (command)
            command();
    });
}

void RButton::set_text(const QString& t) {
    text = t;
    setAccessibleName(spoken(t));
    hover = press = false;
    update();
}

std::optional<TileRequest> RButton::tile() const {
    return TileRequest{body_w,
                       body_h,
                       static_cast<int>(body_h / 2.0),
                       base,
                       hover ? 0.62 : 0.5,
                       glow,
                       hover,
                       press,
                       devicePixelRatioF()};
}

void RButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_page(p, *this, page_bg);
    const double r = body_h / 2.0;
    image = glass_tile(*tile());
    if (!image.isNull())
        p.drawImage(QPointF(0, 0), image);
    else
        glass_body(p, glow, glow, glow + body_w, glow + body_h, r, base, hover ? 0.6 : 0.5);
    draw_label(p, font, fg, QPointF(glow + body_w / 2.0, glow + body_h / 2.0 + (press ? S(2) : 0)), text);
    if (focus_shown())
        draw_focus_ring(p, QRectF(glow, glow, body_w, body_h), r, rect(), page_bg.c_str());
}

void RButton::enterEvent(QEnterEvent*) {
    hover = true;
    update();
}

void RButton::leaveEvent(QEvent*) {
    hover = false;
    update();
}

void RButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    play_click();
    armed_ = true;
    hover = press = true;
    update();
}

void RButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !armed_)
        return;
    // Qt hands the release to the pressed button wherever the pointer is; the
    // command runs either way.
    armed_ = false;
    // The fields are settled before click(), because the command runs inside it and may change
    // this button, for example through set_text(). Nothing is touched afterwards.
    press = false;
    hover = true;
    update();
    click();
}

// ------------------------------------------------------------------ IconButton

IconButton::IconButton(QWidget* parent, const QString& glyph_, std::function<void()> command_, std::string bg,
                       std::string fill, std::string fg_, int size_, int font_size_, const QString& name)
    : GlassButton(parent, name.isEmpty() ? glyph_ : name), page_bg(std::move(bg)), base(std::move(fill)),
      fg(std::move(fg_)), glyph(glyph_), command(std::move(command_)), size(S(size_)), font_size(font_size_) {
    glow = is_neutral(base) ? 0 : S(8);
    setFixedSize(size + 2 * glow, size + 2 * glow);
    setCursor(Qt::PointingHandCursor);
    if (!name.isEmpty())
        setToolTip(name);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (command)
            command();
    });
}

std::optional<TileRequest> IconButton::tile() const {
    return TileRequest{size,  size,  size / 2,           base, hover ? 0.6 : 0.48, glow,
                       hover, false, devicePixelRatioF()};
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_page(p, *this, page_bg);
    image = glass_tile(*tile());
    if (!image.isNull())
        p.drawImage(QPointF(0, 0), image);
    else
        glass_body(p, glow, glow, glow + size, glow + size, size / 2.0, base, hover ? 0.6 : 0.48);
    draw_label(p, QFont(FS, font_size, QFont::Bold), fg, QPointF(glow + size / 2.0, glow + size / 2.0 - 1),
               glyph);
    if (focus_shown())
        draw_focus_ring(p, QRectF(glow, glow, size, size), size / 2.0, rect(), page_bg.c_str());
}

void IconButton::enterEvent(QEnterEvent*) {
    hover = true;
    update();
}

void IconButton::leaveEvent(QEvent*) {
    hover = false;
    update();
}

void IconButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    play_click();
    click();
}

// ------------------------------------------------------------------ Switch

Switch::Switch(QWidget* parent, std::string bg, bool value_, std::function<void(bool)> command_,
               std::string on_color_)
    : GlassButton(parent, row_title(parent)), page_bg(std::move(bg)), on_color(std::move(on_color_)),
      value(value_), command(std::move(command_)), track_w(S(52)), track_h(S(30)), glow(S(7)) {
    setFixedSize(track_w + 2 * glow, track_h + 2 * glow);
    setCursor(Qt::PointingHandCursor);
    space_only = true; // as on any check box; Enter is left to the form
    // Has to come before set(), since setChecked() does nothing on a button that is not checkable.
    setCheckable(true);
    set(value);
    // A screen reader's toggle action arrives here, like a press.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // set() mutes its own setChecked() with syncing_. When the toggle comes from outside,
        // value still holds the old state, so on differs and flip() brings value, sound and
        // command into line.
        if (!syncing_ && on != value)
            flip(on);
    });
}

void Switch::set(bool v) {
    value = v;
    syncing_ = true;
    setChecked(v);
    syncing_ = false;
    update();
}

std::string Switch::track_colour() const {
    return value ? on_color : "#3a4750";
}

double Switch::knob_radius() const {
    return track_h / 2.0 - S(4);
}

QPointF Switch::knob_centre() const {
    // If S() left numbers as they are, a 52 by 30 track with a glow of 7 would put the knob,
    // radius 15 - 4 = 11, at y 22, and at x 22 when off or 7 + 52 - 15 = 44 when on.
    const double cy = glow + track_h / 2.0;
    const double cx = value ? glow + track_w - track_h / 2.0 : glow + track_h / 2.0;
    return {cx, cy};
}

std::optional<TileRequest> Switch::tile() const {
    // Only the on state glows, yet the widget keeps its margin in both. paintEvent() makes up the
    // difference: with a glow of 7 the on tile is drawn at 7 - 7 = 0, the off tile at 7 - 0 = 7.
    return TileRequest{track_w,          track_h, track_h / 2, track_colour(),     0.42,
                       value ? glow : 0, false,   false,       devicePixelRatioF()};
}

void Switch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const TileRequest t = *tile();
    const std::string& col = t.color;
    image = glass_tile(t);
    if (!image.isNull())
        p.drawImage(QPointF(glow - t.glow, glow - t.glow), image); // the off tile has no margin
    else
        glass_body(p, glow, glow, glow + track_w, glow + track_h, track_h / 2.0, col, 0.42);
    const double kr = knob_radius();
    const QPointF c = knob_centre();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(qcolor(mix(col, BLACK, 0.6)));
    p.drawEllipse(QRectF(c.x() - kr, c.y() - kr + S(2), 2 * kr, 2 * kr));
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(qcolor(mix(WHITE, BLACK, 0.16)), 1));
    p.drawEllipse(QRectF(c.x() - kr, c.y() - kr, 2 * kr, 2 * kr));
    if (focus_shown())
        draw_focus_ring(p, QRectF(glow, glow, track_w, track_h), track_h / 2.0, rect(), page_bg.c_str());
}

void Switch::flip(bool to) {
    play_click();
    set(to);
    // The state is already set, so a command that calls get() sees the new one.
    if (command)
        command(value);
}

// Does not use the base version: its click() would toggle the button and reach flip() through
// toggled(), and the sound would play twice.
void Switch::activate() {
    flip(!value);
}

void Switch::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton)
        flip(!value);
}

} // namespace tw
