#include "look/glow_mask.h"

#include "look/imaging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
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

// Newest last. Never destroyed, like the imaging scratch pool: a thread rendering
// ahead may still be at work when the program ends.
std::deque<std::pair<GlowShape, QImage>>& kept() {
    static auto* masks = new std::deque<std::pair<GlowShape, QImage>>;
    return *masks;
}

std::mutex& kept_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}

const QImage* find_kept(const GlowShape& shape) {
    for (const auto& [s, img] : kept())
        if (s == shape)
            return &img;
    return nullptr;
}

} // namespace

QImage glow_mask(const GlowShape& shape) {
    {
        const std::lock_guard<std::mutex> hold(kept_lock());
        if (const QImage* img = find_kept(shape))
            return *img;
    }
    // Rendered unlocked, so threads making other masks need not wait. Two threads
    // making the same one keep the first (the two are equal).
    QImage made = render(shape);
    const std::lock_guard<std::mutex> hold(kept_lock());
    if (const QImage* img = find_kept(shape))
        return *img;
    auto& masks = kept();
    masks.emplace_back(shape, made);
    qsizetype bytes = 0;
    for (const auto& m : masks)
        bytes += m.second.sizeInBytes();
    while (masks.size() > 1 && (masks.size() > MAX_MASKS || bytes > MAX_BYTES)) {
        bytes -= masks.front().second.sizeInBytes();
        masks.pop_front();
    }
    return made;
}

void clear_glow_masks() {
    const std::lock_guard<std::mutex> hold(kept_lock());
    kept().clear();
}

} // namespace tw
