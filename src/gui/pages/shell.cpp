/*
 * Paints the main window's header and tab bar by hand and stacks them with a content area and a
 * footer. Header keeps texts and boxes in maps keyed by role: paint() rebuilds the maps, tick()
 * changes texts in place, and paintEvent() draws what they hold. TabBar keeps the page on screen
 * (active) apart from the tab the arrow keys have reached (key_tab), and reports a pick through
 * its callback, which Shell wires to the Host. The page blocks add themselves to the content
 * widget's box layout in call order. open_page() forgets the old scroll area, so it has to run
 * before scroll_area() stores the new one.
 */
#include "pages/shell.h"

#include "controls/buttons.h"
#include "controls/fill.h"
#include "controls/focus.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "host/brand.h"
#include "host/host.h"
#include "look/backdrop.h"
#include "look/colour.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"
#include "model/names.h"
#include "model/text.h"
#include "model/text_format.h"
#include "pages/page_parts.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace tw {

using parts::font_of;

namespace {

// w's own background colour, for the fills that paint it.
void set_window_colour(QWidget* w, const char* colour) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, qcolor(colour));
    w->setPalette(pal);
}

// Draws text anchored at its west end (vertically centred on at.y), or centred on at.
void draw_text(QPainter& p, const HeaderItem& it) {
    // drawText() takes a baseline, so the text's top is found first and the ascent added. With
    // height 20, ascent 15 and at.y 100 the baseline is 105 and the line spans 90 to 110.
    p.setFont(it.font);
    p.setPen(it.colour);
    const QFontMetricsF fm(it.font);
    const double w = fm.horizontalAdvance(it.text);
    const double x = it.centre ? it.at.x() - w / 2 : it.at.x();
    p.drawText(QPointF(x, it.at.y() - fm.height() / 2 + fm.ascent()), it.text);
}

} // namespace

// ------------------------------------------------------------------ Header

Header::Header(Host& app, QWidget* parent) : QWidget(parent), app_(app) {
    setFixedHeight(S(140));
}

void Header::resizeEvent(QResizeEvent*) {
    // Only a change of width lays the items out again.
    if (width() != last_width) {
        // Stored before the call because paint() and paintEvent() work from last_width, not from
        // width().
        last_width = width();
        paint();
    }
}

// Draws nothing itself: it refills the maps and asks for a repaint. The maps are cleared before
// the width test, so below 10 pixels they stay empty, which tick() takes as its sign to do
// nothing.
void Header::paint() {
    ++paints;
    items.clear();
    boxes.clear();
    box_colours.clear();
    update();
    const int w = last_width;
    // The same figure as the fixed height set in the constructor; the two have to change together.
    const int h = S(140);
    if (w < 10)
        return;
    const QString name = QString::fromStdString(upper(display_name(app_.store().settings())));
    items["greeting"] = {QPointF(S(40), S(36)), "HELLO, " + name, qcolor(TEAL), font_of(FS, 10, true)};
    items["title"] = {QPointF(S(40), S(66)), APP_NAME, qcolor(TEXT), font_of(FD, 24)};
    // Date and next-alarm line are laid out without text. The tick() that ends this method fills
    // the date, while the other stays blank until tick() is given a text.
    items["date"] = {QPointF(S(40), S(97)), {}, qcolor(TEXT_DIM), font_of(FS, 10)};
    items["next"] = {QPointF(S(40), S(118)), {}, qcolor(MUTED), font_of(FS, 9)};

    const int tw = S(64), th = S(74), g = S(6), sw = S(36), sh = S(34);
    const double y0 = (h - th - S(18)) / 2.0;
    const int r = w - S(30);
    // Width of one clock: two tiles, the gap between them, a small gap and the seconds box. Taking
    // S(n) as n that is 128 + 6 + 5 + 36 = 175, so at a width of 1000 the right edge is 970, the
    // 24-hour clock starts at 795 and the 12-hour one at 594.
    const int span = 2 * tw + g + S(5) + sw;
    const int x24 = r - span;
    const int x12 = x24 - S(26) - span;
    // First pass: the dark 12-hour clock on the left; second pass: the light 24-hour clock on the
    // right. The suffix keeps their roles apart in the maps, and tick() looks the texts up by
    // these same names.
    for (int dark = 1; dark >= 0; --dark) {
        const int x0 = dark ? x12 : x24;
        const std::string suffix = dark ? "12" : "24";
        const std::string box = dark ? "#0a0d0f" : "#e8edef";
        const std::string ink = dark ? "#f2f7f8" : "#0c1113";
        const std::string outline = dark ? mix(box, WHITE, 0.18) : box;
        // th is S(74) here, so the factor is 1 and the size 26; the digits follow if the tile
        // height is changed.
        const QFont tile_font = font_of(FS, static_cast<int>(26.0 * th / S(74)), true);
        for (int i = 0; i < 2; ++i) {
            const double bx = x0 + i * (tw + g);
            const std::string role = (i == 0 ? "h" : "m") + suffix;
            boxes[role] = QRectF(bx, y0, tw, th);
            box_colours[role] = {qcolor(box), qcolor(outline)};
            items[role] = {QPointF(bx + tw / 2.0, y0 + th / 2.0), "--", qcolor(ink), tile_font, true};
        }
        const double sx = x0 + 2 * tw + g + S(5);
        // The seconds box stands on the same bottom line as the tiles. Taking S(n) as n, y0 is 24,
        // so the tiles run from 24 to 98 and this box from 64 to 98.
        boxes["s" + suffix] = QRectF(sx, y0 + th - sh, sw, sh);
        box_colours["s" + suffix] = {qcolor(box), qcolor(outline)};
        items["s" + suffix] = {QPointF(sx + sw / 2.0, y0 + th - sh / 2.0), "--", qcolor(mix(ink, box, 0.18)),
                               font_of(FS, 12, true), true};
        if (dark)
            items["ampm"] = {QPointF(x0 + S(9), y0 + S(12)), "AM", qcolor(ink), font_of(FS, 9, true)};
        items["cap" + suffix] = {QPointF(x0 + span / 2.0, y0 + th + S(11)), dark ? "12-HOUR" : "24-HOUR",
                                 qcolor(MUTED), font_of(FS, 8, true), true};
    }
    // Replaces the "--" placeholders at once, so a new layout is not seen without a time.
    tick();
}

// Changes texts and leaves positions, fonts and colours as paint() made them. The test for empty
// items also keeps the "next" lookup below from creating an item that has no place or font.
void Header::tick(const QString& next_text) {
    if (items.empty())
        return;
    const auto t = app_.current();
    // Looks up with find() because operator[] would add a blank item for a role that was not laid
    // out.
    auto set = [this](const char* role, const std::string& text) {
        auto it = items.find(role);
        if (it != items.end())
            it->second.text = QString::fromStdString(text);
    };
    set("h12", format_time(t, "%I"));
    set("m12", format_time(t, "%M"));
    set("ampm", format_time(t, "%p"));
    set("h24", format_time(t, "%H"));
    set("m24", format_time(t, "%M"));
    set("s12", format_time(t, "%S"));
    set("s24", format_time(t, "%S"));
    set("date", long_date(t));
    if (!next_text.isEmpty())
        items["next"].text = next_text;
    update();
}

void Header::paintEvent(QPaintEvent*) {
    const int w = last_width, h = height();
    if (w < 10)
        return;
    QPainter p(this);
    // When the backdrop reports that it did not paint, a left-to-right gradient is drawn instead,
    // in strokes 2 pixels wide every 2 pixels. At a width of 1000 the stroke at x = 500 mixes the
    // two end colours half and half.
    if (!BACKDROP.paint_on(p, this)) {
        QPen pen;
        pen.setWidth(2);
        for (int x = 0; x < w; x += 2) {
            pen.setColor(qcolor(mix(GRAD_L, GRAD_R, static_cast<double>(x) / std::max(1, w))));
            p.setPen(pen);
            p.drawLine(x, 0, x, h);
        }
    }
    p.setPen(qcolor(BORDER_HI));
    p.drawLine(0, h - 1, w, h - 1);
    // Boxes go first so that the digits land on top of them; the maps' own order runs by role name
    // and says nothing about depth.
    for (const auto& [role, box] : boxes) {
        const auto& [fill, outline] = box_colours[role];
        // The first letter of the role tells the seconds boxes, "s12" and "s24", from the larger
        // tiles.
        const double radius = role[0] == 's' ? S(9) : S(12);
        round_rect(p, box.left(), box.top(), box.right(), box.bottom(), radius, fill, outline);
    }
    for (const auto& [role, it] : items)
        draw_text(p, it);
}

// ------------------------------------------------------------------ TabBar

TabBar::TabBar(QWidget* parent, std::function<void(const std::string&)> pick)
    : QWidget(parent), on_pick(std::move(pick)), mark_(new FocusMark(this)) {
    install_accessible_parts();
    setFixedHeight(S(82));
    take_tab_focus(this, "Pages");
}

// A part's position in this list is its index in TABS, the same number press_part() receives and
// announce_part_focus() sends, so the order must match. Edges are cut to whole pixels: at width
// 503 a tab is 100.6 wide, and the fourth is reported at x 301 with width 100.
std::vector<AccessiblePart> TabBar::accessible_parts() const {
    std::vector<AccessiblePart> parts;
    const double c = width() / 5.0;
    for (size_t i = 0; i < TABS.size(); ++i) {
        AccessiblePart p;
        p.name = TABS[i].text;
        p.role = QAccessible::PageTab;
        p.rect = QRect(static_cast<int>(c * static_cast<double>(i)), 0, static_cast<int>(c), height());
        p.selected = active == TABS[i].key;
        p.focused = key_tab == i;
        parts.push_back(p);
    }
    return parts;
}

bool TabBar::event(QEvent* e) {
    if (e->type() != QEvent::ToolTip)
        return QWidget::event(e);
    const auto* help = static_cast<QHelpEvent*>(e);
    const int w = width();
    // Clamped so that a position on or past an edge still names a tab. At width 500, x = 250 gives
    // index 2, whose tip reads "Notes (Ctrl+3)"; the fourth tab has a text of its own because it
    // answers to two shortcuts.
    const size_t i =
        w > 0 ? static_cast<size_t>(std::clamp(static_cast<int>(help->pos().x() * 5 / w), 0, 4)) : 0;
    const QString tip = i == 3 ? QString("New alarm (Ctrl+N or Ctrl+4)")
                               : QString("%1 (Ctrl+%2)").arg(TABS[i].text).arg(i + 1);
    QToolTip::showText(help->globalPos(), tip, this);
    return true;
}

void TabBar::press_part(int i) {
    // The range is tested on the signed value, before the cast to size_t would turn a negative
    // index into a huge one.
    if (i >= 0 && i < static_cast<int>(TABS.size()) && on_pick)
        on_pick(TABS[static_cast<size_t>(i)].key);
}

// Leaves key_tab alone; focusInEvent() brings it back to the active page the next time the bar
// gets the focus.
void TabBar::set_active(const std::string& key) {
    active = key;
    update();
}

const char* TabBar::hit(double x) const {
    const int w = width();
    if (w <= 0)
        return nullptr;
    // An x left or right of the bar counts as the first or last tab. At width 500, x = 320 falls
    // in tab 3, "form". The returned key points into the static TABS table, so it stays valid.
    const int i = std::min(4, std::max(0, static_cast<int>(x / (w / 5.0))));
    return TABS[static_cast<size_t>(i)].key;
}

void TabBar::paintEvent(QPaintEvent*) {
    const int w = width();
    if (w < 10)
        return;
    ++paints;
    QPainter p(this);
    if (!BACKDROP.paint_on(p, this))
        p.fillRect(rect(), qcolor(GLASS_LO));
    p.setPen(qcolor(BORDER));
    p.drawLine(0, 0, w, 0);
    p.setRenderHint(QPainter::Antialiasing);
    const double c = w / 5.0;
    const double gy = S(29), ly = S(59);
    for (size_t i = 0; i < TABS.size(); ++i) {
        const double x = c * (static_cast<double>(i) + 0.5);
        const bool on = active == TABS[i].key;
        if (on) {
            // Three ellipses make the glow behind the active glyph, drawn from the largest and
            // faintest to the smallest and strongest. The order matters, as a later one covers the
            // middle of those before it.
            const int ks[3] = {S(30), S(23), S(16)};
            const double ts[3] = {0.12, 0.26, 0.55};
            p.setPen(Qt::NoPen);
            for (int k = 0; k < 3; ++k) {
                p.setBrush(qcolor(mix(GLASS_LO, TEAL, ts[k])));
                p.drawEllipse(QRectF(x - ks[k], gy - 0.8 * ks[k], 2.0 * ks[k], 1.6 * ks[k]));
            }
        }
        draw_text(p, HeaderItem{QPointF(x, gy), QString::fromUtf8(TABS[i].glyph),
                                qcolor(on ? "#062024" : "#5d7078"), font_of(FS, 15, on), true});
        draw_text(
            p, HeaderItem{QPointF(x, ly), TABS[i].text, qcolor(on ? TEAL : MUTED), font_of(FS, 9, on), true});
        if (mark_->shown() && i == key_tab)
            draw_focus_ring(p, QRectF(x - c / 2 + S(8), S(6), c - S(16), height() - S(12)), S(14), rect(),
                            GLASS_LO);
    }
}

void TabBar::keyPressEvent(QKeyEvent* e) {
    // Auto-repeat is left out, so holding Space or Enter opens the page once.
    if (presses(e) && !e->isAutoRepeat()) {
        e->accept();
        if (on_pick)
            on_pick(TABS[key_tab].key);
        return;
    }
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        e->accept();
        // Going left adds size - 1 instead of subtracting 1, since key_tab is unsigned: from 0 it
        // gives 4, and going right from 4 gives 0.
        key_tab = (key_tab + (e->key() == Qt::Key_Right ? 1 : TABS.size() - 1)) % TABS.size();
        update();
        announce_part_focus(this, static_cast<int>(key_tab));
        return;
    }
    QWidget::keyPressEvent(e);
}

void TabBar::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // Arrows start from the page on screen.
    for (size_t i = 0; i < TABS.size(); ++i)
        if (active == TABS[i].key)
            key_tab = i;
    update();
    QPointer<TabBar> self(this);
    // Put off to the next turn of the event loop, so the announcement follows the focus change;
    // key_tab is read then, not now.
    QTimer::singleShot(0, this, [self] {
        if (self)
            announce_part_focus(self, static_cast<int>(self->key_tab));
    });
}

void TabBar::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton)
        return;
    if (const char* key = hit(e->position().x()); key && on_pick)
        on_pick(key);
}

// ------------------------------------------------------------------ Shell

Shell::Shell(Host& app, QWidget* parent) : QWidget(parent), root_(parent) {
    auto* lay = parts::vbox(this);
    header_ = new Header(app, this);
    content_ = new QWidget(this);
    content_->setAutoFillBackground(true);
    set_window_colour(content_, BG);
    // existing_box() finds this layout later; without it the page blocks would be created but
    // never placed.
    parts::vbox(content_);
    // Holds the Host by reference, so the Host has to outlive the tab bar.
    tabs_ = new TabBar(this, [&app](const std::string& key) { app.show(key); });
    auto* footer = new QWidget(this);
    footer->setFixedHeight(30);
    footer->setAutoFillBackground(true);
    set_window_colour(footer, GLASS_LO);
    auto* fl = new QHBoxLayout(footer);
    fl->setContentsMargins(18, 0, 18, 0);
    status_ = label(footer, "Ready", 8, MUTED, GLASS_LO);
    fl->addWidget(status_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    fl->addStretch(1);
    fl->addWidget(label(footer, BRAND, 9, TEAL, GLASS_LO, FS, true), 0, Qt::AlignRight | Qt::AlignVCenter);
    lay->addWidget(header_);
    // The one row with a stretch factor: it takes the height the fixed-height header, tab bar and
    // footer leave over.
    lay->addWidget(content_, 1);
    lay->addWidget(tabs_);
    lay->addWidget(footer);
}

void Shell::set_status_text(const QString& text, bool error) {
    status_->setText(text);
    QPalette pal = status_->palette();
    // Set on each call, so the next ordinary message takes the error colour off again.
    pal.setColor(QPalette::WindowText, qcolor(error ? RED : MUTED));
    status_->setPalette(pal);
}

void Shell::tabs_last() {
    QWidget* top = window();
    QWidget* last = nullptr;
    // The focus chain is a ring, so the walk ends when it comes back to the window. It remembers
    // the last widget that accepts Tab, leaving the tab bar out, and needs the page's controls to
    // exist already. With no such widget the order is left as it is.
    for (QWidget* w = top->nextInFocusChain(); w && w != top; w = w->nextInFocusChain())
        if (w != tabs_ && (w->focusPolicy() & Qt::TabFocus))
            last = w;
    if (last)
        QWidget::setTabOrder(last, tabs_);
}

QString Shell::status_text() const {
    return status_->text();
}

// ------------------------------------------------------------------ page blocks

namespace {

// A page's title bar: the backdrop with the title and subtitle, and a button
// kept S(24) from the right edge.
class PageTitle : public QWidget {
public:
    PageTitle(QWidget* parent, QString title, QString sub) : QWidget(parent), title_(title), sub_(sub) {
        setFixedHeight(S(74));
    }
    RButton* button = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!BACKDROP.paint_on(p, this))
            p.fillRect(rect(), qcolor(BG));
        draw_text(p, HeaderItem{QPointF(S(30), S(26)), title_, qcolor(TEXT), font_of(FD, 19)});
        if (!sub_.isEmpty())
            draw_text(p, HeaderItem{QPointF(S(32), S(52)), sub_, qcolor(MUTED), font_of(FS, 9)});
    }
    void resizeEvent(QResizeEvent*) override {
        // The button is set after construction, hence the null test. S(37) is half the bar's
        // height, so the button is centred on it; taking S(n) as n, a 120 wide button in a 900
        // wide bar lands at x = 756.
        if (button)
            button->move(width() - S(24) - button->width(), S(37) - button->height() / 2);
    }

private:
    QString title_, sub_;
};

// Gives null for a null widget, one without a layout, or one whose layout is not a box. The
// callers then leave their new block parented but not laid out.
QBoxLayout* existing_box(QWidget* w) {
    return w ? qobject_cast<QBoxLayout*>(w->layout()) : nullptr;
}

} // namespace

QWidget* Shell::page_title(const QString& text, const QString& sub, const QString& button,
                           std::function<void()> command) {
    auto* bar = new PageTitle(content_, text, sub);
    if (!button.isEmpty()) {
        const QFont f = font_of(FS, 10, true);
        bar->button = new RButton(bar, button, std::move(command), BG, TEAL, INK_ON_ACCENT, &f);
        bar->button->setObjectName("page_button");
    }
    if (auto* box = existing_box(content_))
        box->addWidget(bar);
    return bar;
}

ScrollArea* Shell::scroll_area() {
    // The holder gives the area its outer padding.
    auto* holder = new QWidget(content_);
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(22, 0, 22, 8);
    auto* area = new ScrollArea(holder, BG);
    auto* body = new QVBoxLayout(area->body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    hl->addWidget(area);
    if (auto* box = existing_box(content_))
        box->addWidget(holder, 1);
    // A QPointer, so it turns null by itself when the page and its area are deleted.
    scroll_ = area;
    // The page may be gone by then, or the App with its window.
    QPointer<QWidget> window(root_);
    QTimer::singleShot(40, area, [area, window] {
        if (window && area->window() == window)
            area->paint_backdrop(window);
    });
    return area;
}

QWidget* Shell::empty_state(QWidget* parent, const QString& title, const QString& sub, const QString& button,
                            std::function<void()> command) {
    // On the page colour, which is the window's backdrop: the frame and its labels
    // are see-through, like the page title bar, so the picture runs on behind the
    // button instead of stopping at a flat block.
    auto* frame = new QWidget(parent);
    // It stands alone on the page, so the scroll body's own flat fill goes too.
    if (parent)
        parent->setAutoFillBackground(false);
    // Sets the palette colour without switching on auto-fill, so the frame still paints no
    // background.
    set_window_colour(frame, BG);
    auto* v = parts::vbox(frame);
    v->setContentsMargins(0, 80, 0, 80);
    const auto see_through = [](QLabel* l) {
        clear_background(l);
        return l;
    };
    v->addWidget(see_through(label(frame, "\u25CC", 38, BORDER_HI, BG)), 0, Qt::AlignHCenter);
    v->addSpacing(12);
    v->addWidget(see_through(label(frame, title, 15, TEXT, BG, FD)), 0, Qt::AlignHCenter);
    v->addSpacing(4);
    v->addWidget(see_through(label(frame, sub, 10, MUTED, BG)), 0, Qt::AlignHCenter);
    v->addSpacing(18);
    const QFont f = font_of(FS, 10, true);
    auto* b = new RButton(frame, button, std::move(command), BG, TEAL, INK_ON_ACCENT, &f);
    b->setObjectName("empty_button");
    v->addWidget(b, 0, Qt::AlignHCenter);
    v->addSpacing(18);
    if (auto* box = existing_box(parent))
        box->addWidget(frame, 1);
    return frame;
}

// False tells the caller that nothing was scrolled here: either the page has no scroll area, or w
// is the area or lies inside it and a second scroll would double the movement.
bool Shell::wheel_from(QWidget* w, int delta) {
    if (!scroll_ || scroll_->isAncestorOf(w) || w == scroll_)
        return false;
    scroll_->wheel(delta);
    return true;
}

ScrollArea* Shell::scroll() const {
    return scroll_;
}

void Shell::open_page(const std::string& key) {
    tabs_->set_active(key);
    // Until the new page calls scroll_area(), wheel_from() and repaint_backdrop() find no area and
    // leave the old one alone. The old page's widgets are not deleted here.
    scroll_ = nullptr;
}

void Shell::repaint_backdrop() {
    header_->paint();
    tabs_->update();
    if (scroll_)
        scroll_->paint_backdrop(root_);
}

void Shell::repaint_header() {
    // The greeting's name is read in Header::paint() and not in tick(), so a changed name needs
    // this call to show.
    header_->paint();
}

} // namespace tw
