/*
 * Turns design sizes into whole logical pixels through one global factor; init_display has to run
 * before sizes are taken, because until then the factor is 1.
 */
#include "look/display.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace tw {

double SCALE = 1.0;

int S_with(double px, double scale) {
    double v = std::nearbyint(px * scale); // the default rounding mode sends halves to even
    return std::max(1, static_cast<int>(v));
}

int S(double px) {
    return S_with(px, SCALE);
}

void init_display(QWidget* root) {
    SCALE = 1.0;
    QScreen* screen = root ? root->screen() : nullptr;
    if (!screen)
        return;
    double dpi = screen->logicalDotsPerInch();
    // At 120 DPI the factor is 1.25; at 72 DPI it stays 1, so nothing shrinks.
    if (std::isfinite(dpi) && dpi > 0)
        SCALE = std::max(1.0, dpi / 96.0);
}

} // namespace tw
