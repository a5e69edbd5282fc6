// Developer tool: renders every drawn control in every state over the window
// backdrop into one PNG, to look at. Usage: tockwell_gallery [out.png] [backdrop mode]
#include "controls/buttons.h"
#include "controls/card.h"
#include "controls/chips.h"
#include "controls/fill.h"
#include "controls/forms.h"
#include "controls/scroll_area.h"
#include "look/backdrop.h"
#include "look/fonts.h"
#include "look/palette.h"
#include "look/tiles.h"
#include "look/vector_glass.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>

using namespace tw;

namespace {

// The top-level window: the backdrop over its whole area.
class Root : public QWidget {
public:
    // Tells Qt not to erase the area before painting, so paintEvent has to cover every pixel
    // itself.
    Root() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // When the backdrop reports that it drew nothing, the plain page colour fills the window
        // instead of leaving it unpainted.
        if (!BACKDROP.paint_on(p, this))
            p.fillRect(rect(), qcolor(BG));
    }
};

// A flat page-colour panel (what a page body is).
class Flat : public QWidget {
public:
    // Keeps the pointer, not a copy of the text, so the colour string must outlive the widget.
    Flat(QWidget* parent, const char* colour) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), qcolor(colour_));
    }

private:
    const char* colour_;
};

// Without bg the label is built on BG and then has its background cleared, so the backdrop shows
// through behind the text.
QLabel* caption(QWidget* parent, const QString& text, const char* bg = nullptr) {
    QLabel* l = label(parent, text, 9, MUTED, bg ? bg : BG);
    if (!bg)
        clear_background(l);
    return l;
}

// Callers add children through layout(). They cast it back to QHBoxLayout for addStretch(), which
// the QLayout base class doesn't have.
QWidget* hbox(QWidget* parent, int spacing = 10) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return w;
}

} // namespace

int main(int argc, char** argv) {
    // Has to run before QApplication is built, since that is when Qt picks its platform. The
    // default is offscreen, so no display is needed, but a value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    register_fonts();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery.png");
    // The second argument replaces the "Aurora" mode, and a third one sets bg_image.
    Json settings = {{"bg_mode", argc > 2 ? argv[2] : "Aurora"}, {"bg_blur", 14}, {"bg_dim", 55}};
    if (argc > 3)
        settings["bg_image"] = argv[3];
    // The explicit return type makes the lambda hand out a reference to settings. Without it the
    // lambda would return a temporary copy, and a reference to that would dangle.
    BACKDROP.settings = [&]() -> const Json& { return settings; };

    // Declared after app, so the window and its children are destroyed while QApplication still
    // exists.
    Root root;
    root.resize(1160, 1000);
    auto* v = new QVBoxLayout(&root);
    v->setContentsMargins(24, 20, 24, 20);
    v->setSpacing(12);

    // Buttons on the backdrop (the page title bars): normal, hover, pressed.
    const char* fills[] = {TEAL, ORANGE, RED, GREEN, BLUE, PURPLE, PINK, GLASS_HI, GLASS_LO};
    const char* states[] = {"normal", "hover", "pressed"};
    for (int s = 0; s < 3; ++s) {
        v->addWidget(caption(&root, QString("RButton on the backdrop, %1").arg(states[s])));
        QWidget* line = hbox(&root, 4);
        for (const char* f : fills) {
            // The two glass fills get "Cancel" in the light TEXT colour, the others "Save" in a
            // dark one. f is a pointer, so the test compares addresses, not characters.
            auto* b = new RButton(line, f == GLASS_HI || f == GLASS_LO ? "Cancel" : "Save", {}, BG, f,
                                  f == GLASS_HI || f == GLASS_LO ? TEXT : "#08181a");
            // States are set by hand as there is no mouse. Row 0 has neither flag, row 1 only
            // hover, and row 2 both, because a pressed button is also under the pointer.
            b->hover = s >= 1;
            b->press = s == 2;
            line->layout()->addWidget(b);
        }
        // The stretch takes up the spare width, keeping the buttons together at the left.
        static_cast<QHBoxLayout*>(line->layout())->addStretch(1);
        v->addWidget(line);
    }

    // Icon buttons and switches.
    v->addWidget(caption(&root, "IconButton normal / hover; Switch on / off, TEAL and GREEN"));
    QWidget* icons = hbox(&root, 8);
    // Three fills times two states give six buttons, each normal one followed by its hovered twin.
    for (const char* f : {TEAL, GLASS_HI, RED})
        for (bool h : {false, true}) {
            auto* ib = new IconButton(icons, f == RED ? QString::fromUtf8("\u00d7") : "+", {}, BG, f,
                                      f == GLASS_HI ? TEXT : "#08181a");
            ib->hover = h;
            icons->layout()->addWidget(ib);
        }
    // Four switches follow in the order TEAL on, TEAL off, GREEN on, GREEN off.
    for (const char* c : {TEAL, GREEN})
        for (bool on : {true, false})
            icons->layout()->addWidget(new Switch(icons, BG, on, {}, c));
    static_cast<QHBoxLayout*>(icons->layout())->addStretch(1);
    v->addWidget(icons);

    // A card with chips, the time wheel, rows and fields, as the editor has them.
    QWidget* cards = hbox(&root, 16);
    auto* card = new Card(cards);
    // Content goes into the card's body, not the card itself, so the layout is set there.
    auto* cv = new QVBoxLayout(card->body);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(label(card->body, "Chips: selected, others, a hovered one", 9, MUTED));
    auto* bar = new ChipBar(card->body, GLASS, {"Once", "Daily", "Weekdays", "Weekly", "Monthly"}, "Daily");
    // Index 3 is "Weekly", while "Daily" at index 1 is selected, so the hovered and selected looks
    // appear on different chips.
    bar->chips[3]->hovered = true;
    cv->addWidget(bar);
    cv->addWidget(label(card->body, "Disabled bar (selection kept)", 9, MUTED));
    // These options pair a value with a label, and the selection is given by value: Json(10) picks
    // "10 min".
    auto* off =
        new ChipBar(card->body, GLASS, {{Json(5), "5 min"}, {Json(10), "10 min"}, {Json(15), "15 min"}},
                    Json(10), {}, ORANGE);
    off->set_enabled(false);
    cv->addWidget(off);
    cv->addWidget(label(card->body, "ORANGE accent, per_row 3", 9, MUTED));
    // Five options at three per row wrap into a row of three and a row of two.
    cv->addWidget(new ChipBar(card->body, GLASS, {"Low", "Normal", "High", "Urgent", "Critical"}, "High", {},
                              ORANGE, 3));
    // The control goes into the second widget that row() returns.
    auto [r1, right1] = row(card->body, "Start at login", "Open Tockwell when you sign in");
    right1->layout()->addWidget(new Switch(right1, GLASS, true));
    auto [r2, right2] = row(card->body, "Click sound");
    right2->layout()->addWidget(new Switch(right2, GLASS, false));
    cv->addWidget(label(card->body, "Fields: plain and focused", 9, MUTED));
    cv->addWidget(field(card->body, "Team stand-up"));
    // Kept in a variable because focus is given only once the window is shown.
    QLineEdit* focused = field(card->body, "Medicine");
    cv->addWidget(focused);
    auto* inside = hbox(card->body, 4);
    inside->layout()->addWidget(new RButton(inside, "Save", {}, GLASS, TEAL, "#08181a"));
    inside->layout()->addWidget(new RButton(inside, "Delete", {}, GLASS, RED, "#08181a"));
    inside->layout()->addWidget(new RButton(inside, "Cancel", {}, GLASS, GLASS_HI));
    static_cast<QHBoxLayout*>(inside->layout())->addStretch(1);
    cv->addWidget(inside);
    card->setFixedWidth(560);
    cards->layout()->addWidget(card);

    auto* wheel_card = new Card(cards);
    auto* wv = new QVBoxLayout(wheel_card->body);
    wv->setContentsMargins(0, 0, 0, 0);
    wv->addWidget(label(wheel_card->body, "TimeWheel 7:05 PM", 9, MUTED));
    // The hour is on the 24-hour scale: 19 - 12 = 7, hence 7:05 PM. Hour 0 in the next wheel is 12
    // AM.
    wv->addWidget(new TimeWheel(wheel_card->body, GLASS, 19, 5));
    wv->addWidget(label(wheel_card->body, "TimeWheel 12:00 AM (nothing above AM)", 9, MUTED));
    wv->addWidget(new TimeWheel(wheel_card->body, GLASS, 0, 0, {}, 150, 30));
    wheel_card->setFixedWidth(420);
    cards->layout()->addWidget(wheel_card);
    static_cast<QHBoxLayout*>(cards->layout())->addStretch(1);
    v->addWidget(cards);

    // The vector fallback and a scroll area whose short content shows the backdrop below.
    QWidget* bottom = hbox(&root, 16);
    auto* page = new ScrollArea(bottom);
    page->setFixedSize(420, 150);
    auto* pv = new QVBoxLayout(page->body);
    pv->addWidget(label(page->body, "ScrollArea: content on BG, backdrop below it", 10, TEXT, BG));
    page->paint_backdrop(&root);
    bottom->layout()->addWidget(page);
    // Stays empty but for its caption until the first grab is done; fb is the row that the
    // fallback controls are added to later.
    auto* fallback = new Flat(bottom, GLASS);
    fallback->setFixedSize(560, 150);
    auto* fl = new QVBoxLayout(fallback);
    fl->addWidget(label(fallback, "Vector glass (no rendered tiles)", 9, MUTED));
    auto* fb = hbox(fallback, 6);
    fl->addWidget(fb);
    bottom->layout()->addWidget(fallback);
    static_cast<QHBoxLayout*>(bottom->layout())->addStretch(1);
    v->addWidget(bottom);
    v->addStretch(1);

    root.show();
    focused->setFocus();
    app.processEvents();
    // Taken while HAVE_IMAGING still has its starting value, so the rest of the picture isn't
    // affected by switching it off below.
    QImage shot = root.grab().toImage();

    // The fallback row, drawn with HAVE_IMAGING off.
    HAVE_IMAGING = false;
    auto* vb1 = new RButton(fb, "Save", {}, GLASS, TEAL, "#08181a");
    auto* vb2 = new RButton(fb, "Cancel", {}, GLASS, GLASS_HI);
    vb2->hover = true;
    auto* vb3 = new Switch(fb, GLASS, true);
    auto* vb4 = new Switch(fb, GLASS, false);
    auto* vb5 = new IconButton(fb, "+", {}, GLASS, TEAL, "#08181a");
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (QWidget* w : {static_cast<QWidget*>(vb1), static_cast<QWidget*>(vb2), static_cast<QWidget*>(vb3),
                       static_cast<QWidget*>(vb4), static_cast<QWidget*>(vb5)})
        fb->layout()->addWidget(w);
    // Widgets added to the layout of a visible parent are shown through a queued call, so events
    // must run before the grab.
    app.processEvents();
    const QPoint at = fallback->mapTo(&root, QPoint(0, 0));
    {
        // Only the fallback panel is grabbed again and drawn over its empty place in the first
        // shot. The block ends the painter before the image is saved.
        QPainter p(&shot);
        p.drawImage(QPoint(at.x() * int(shot.devicePixelRatio()), at.y() * int(shot.devicePixelRatio())),
                    fallback->grab().toImage());
    }
    HAVE_IMAGING = true;
    // Qt picks the image format from the file extension. On failure the path goes to stderr and
    // the exit code is 1; on success it is printed to stdout.
    if (!shot.save(out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("%s\n", qPrintable(out));
    return 0;
}
