// The main window's fixed frame: header with the two clocks, the page area, the
// tab bar and the status footer.
#pragma once

#include "controls/accessible.h"
#include "controls/focus.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

class QLabel;

namespace tw {

class Host;
class ScrollArea;

// One text drawn by the header: anchored at its west end (centred when centre).
struct HeaderItem {
    HeaderItem() = default;
    HeaderItem(QPointF at_, QString text_, QColor colour_, QFont font_, bool centre_ = false)
        : at(at_), text(std::move(text_)), colour(colour_), font(std::move(font_)), centre(centre_) {}
    QPointF at;
    QString text;
    QColor colour;
    QFont font;
    bool centre = false;
};

// Greeting, title, date, next-alarm line and the 12- and 24-hour clocks.
class Header : public QWidget {
    Q_OBJECT
public:
    Header(Host& app, QWidget* parent);
    // Lays every item out again for the current width (and repaints).
    void paint();
    // New clock texts; next_text replaces the next-alarm line only when not empty.
    void tick(const QString& next_text = {});

    int last_width = 0;
    std::map<std::string, HeaderItem> items; // empty until the first paint
    // Clock boxes, by role: "h12", "m12", "s12", "h24", "m24", "s24".
    std::map<std::string, QRectF> boxes;
    std::map<std::string, std::pair<QColor, QColor>> box_colours; // fill, outline
    long paints = 0;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    Host& app_;
};

struct Tab {
    const char* key;
    const char* text;
    const char* glyph;
};

// The five pages as tabs: one Tab stop, the arrows move along it, Space or Enter
// opens; screen readers see a tab list with one tab per page.
class TabBar : public QWidget, public AccessibleParts {
    Q_OBJECT
public:
    static constexpr std::array<Tab, 5> TABS{{
        {"alarms", "Alarms", "\u25C9"},
        {"calendar", "Calendar", "\u25A6"},
        {"notes", "Notes", "\u25A4"},
        {"form", "New", "\uFF0B"},
        {"settings", "Settings", "\u2699"},
    }};

    TabBar(QWidget* parent, std::function<void(const std::string&)> on_pick);
    void set_active(const std::string& key);
    // The tab under x, or nothing before the width is known.
    const char* hit(double x) const;

    std::string active = "alarms";
    std::function<void(const std::string&)> on_pick;
    long paints = 0;
    size_t key_tab = 0; // the tab the arrow keys have reached; Space or Enter opens it

    QAccessible::Role accessible_role() const override { return QAccessible::PageTabList; }
    std::vector<AccessiblePart> accessible_parts() const override;
    void press_part(int i) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    // Each tab's tooltip names its shortcut.
    bool event(QEvent*) override;

private:
    FocusMark* mark_;
};

class Shell : public QWidget {
    Q_OBJECT
public:
    Shell(Host& app, QWidget* parent);
    void tick(const QString& next_line) { header_->tick(next_line); }
    void set_status_text(const QString& text, bool error);
    // Puts the tab bar after the page just built in the Tab order, so Tab reaches
    // the page's first control before the tabs.
    void tabs_last();
    QString status_text() const;

    // ---- The blocks every page is built from
    // The title bar at the top of a page, with an optional button on its right.
    QWidget* page_title(const QString& text, const QString& sub = {}, const QString& button = {},
                        std::function<void()> command = {});
    // The page's scroll area in the content frame; pages build into its body.
    ScrollArea* scroll_area();
    // The empty-state block (glyph, title, text, button) packed into parent.
    QWidget* empty_state(QWidget* parent, const QString& title, const QString& sub, const QString& button,
                         std::function<void()> command);
    // A wheel turn over w, a widget of the main window: scrolls the page when w is
    // outside the page area (which scrolls on its own); true when it did.
    bool wheel_from(QWidget* w, int delta);

    // ---- The page on screen
    // Marks key's tab and forgets the old page's scroll area (a new page is built next).
    void open_page(const std::string& key);
    // Renders the header, the tab bar and the page area on the backdrop again.
    void repaint_backdrop();
    void repaint_header();

    Header* header() const { return header_; }
    QWidget* content() const { return content_; }
    TabBar* tabs() const { return tabs_; }
    // The current page's scroll area, or null when the page has none.
    ScrollArea* scroll() const;

private:
    Header* header_;
    QWidget* content_;
    TabBar* tabs_;
    QWidget* const root_; // the main window
    QPointer<ScrollArea> scroll_;
    QLabel* status_;
};

} // namespace tw
