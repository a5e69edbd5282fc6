#include "controls/card.h"

#include "look/colour.h"
#include "look/display.h"
#include "look/palette.h"
#include "look/vector_glass.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tw {

Card::Card(QWidget* parent, std::string page_bg_, std::string fill_, std::string border_, int radius_,
           int padx_, int pady_)
    : QWidget(parent), body(new QWidget(this)), page_bg(std::move(page_bg_)), fill(std::move(fill_)),
      border(std::move(border_)), radius(S(radius_)), padx(S(padx_)), pady(S(pady_)) {
    // The layout keeps body at (padx, pady), as wide as the card less both margins,
    // and the card as tall as body's content plus both margins.
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(padx, pady, padx, pady);
    lay->setSpacing(0);
    lay->addWidget(body);
}

void Card::paintEvent(QPaintEvent*) {
    const int w = width(), h = height();
    if (w < 4)
        return;
    QPainter p(this);
    // The corners show the page colour; on the window's page that is the backdrop
    // behind the card.
    if (page_bg != BG)
        p.fillRect(rect(), qcolor(page_bg));
    round_rect(p, 1, 1, w - 2, h - 2, radius, qcolor(fill), qcolor(border), 1);
    round_rect(p, 2, 2, w - 3, h - 3, radius - 1, QColor(), qcolor(mix(fill, WHITE, 0.07)), 1);
}

} // namespace tw
