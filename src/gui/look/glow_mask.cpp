#include "look/glow_mask.h"

#include "look/imaging.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <utility>

namespace tw {

namespace {

// Enough for the few control sizes of a window at two pixel ratios; a 120 x 40
// button's mask at 1x is 68 KB.
constexpr size_t MAX_MASKS = 16;
constexpr qsizetype MAX_BYTES = 4 << 20;

// A filled rounded rectangle of value v in an 8-bit mask, pixel centres inside the
// shape (x0..x1, y0..y1 in continuous coordinates) set; no anti-aliasing, the glow
// mask is blurred straight after.
void fill_round_rect(QImage& mask, double x0, double y0, double x1, double y1, double r, uint8_t v) {
    r = std::max(0.0, std::min({r, (x1 - x0) / 2, (y1 - y0) / 2}));
    const int ya = std::max(0, static_cast<int>(std::ceil(y0 - 0.5)));
    const int yb = std::min(mask.height(), static_cast<int>(std::ceil(y1 - 0.5)));
    for (int y = ya; y < yb; ++y) {
        const double cy = y + 0.5;
        const double d = std::min(cy - y0, y1 - cy);
        const double inset = d < r ? r - std::sqrt(std::max(0.0, r * r - (r - d) * (r - d))) : 0;
        const int xa = std::max(0, static_cast<int>(std::ceil(x0 + inset - 0.5)));
        const int xb = std::min(mask.width(), static_cast<int>(std::ceil(x1 - inset - 0.5)));
        if (xb > xa)
            std::memset(mask.scanLine(y) + xa, v, static_cast<size_t>(xb - xa));
    }
}

QImage render(const GlowShape& s) {
    QImage mask(s.w, s.h, QImage::Format_Alpha8);
    mask.fill(0);
    fill_round_rect(mask, s.x0, s.y0, s.x1, s.y1, s.r, 210);
    imaging::gaussian_blur(mask, s.sigma);
    return mask;
}

// Newest last. Never destroyed, like the imaging scratch pool.
std::deque<std::pair<GlowShape, QImage>>& kept() {
    static auto* masks = new std::deque<std::pair<GlowShape, QImage>>;
    return *masks;
}

} // namespace

const QImage& glow_mask(const GlowShape& shape) {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    auto& masks = kept();
    for (const auto& [s, img] : masks)
        if (s == shape)
            return img;
    masks.emplace_back(shape, render(shape));
    qsizetype bytes = 0;
    for (const auto& m : masks)
        bytes += m.second.sizeInBytes();
    while (masks.size() > 1 && (masks.size() > MAX_MASKS || bytes > MAX_BYTES)) {
        bytes -= masks.front().second.sizeInBytes();
        masks.pop_front();
    }
    return masks.back().second;
}

void clear_glow_masks() {
    kept().clear();
}

} // namespace tw
