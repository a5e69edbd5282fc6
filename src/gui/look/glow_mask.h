// The glow under a tile's body: its rounded shape, blurred, as an 8-bit mask. It
// depends only on the geometry, not on colour or hover, so the last few are kept.
#pragma once

#include <QImage>

namespace tw {

// A w x h mask with the rounded rectangle (x0, y0)-(x1, y1), corner radius r, at
// value 210, blurred with standard deviation sigma.
struct GlowShape {
    int w = 0, h = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, r = 0, sigma = 0;
    bool operator==(const GlowShape&) const = default;
};

// The mask of shape, from the kept ones or rendered now. Any thread: tiles are also
// rendered ahead on another one.
QImage glow_mask(const GlowShape& shape);

// Forgets every kept mask.
void clear_glow_masks();

} // namespace tw
