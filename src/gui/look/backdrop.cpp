#include "look/backdrop.h"

#include "look/colour.h"
#include "look/imaging.h"
#include "look/tiles.h"
#include "model/store.h"

#include <QImageReader>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace tw {

Backdrop BACKDROP;

namespace backdrop_detail {

// Works in place on 4-byte pixels. The top scrim fades from 120 at the first row to nothing 22%
// down, the bottom one from 135 at the last row to nothing 18% up; they cannot overlap, so one
// value per row is enough.
void veil_and_scrims(QImage& img, int dim_percent) {
    const int w = img.width(), h = img.height();
    const int av = static_cast<int>(255 * (std::clamp(dim_percent, 0, 90) / 100.0));
    const int veil[3] = {13, 10, 6}; // (6, 10, 13) in the byte order of a 32-bit pixel
    const int scrim[3] = {11, 8, 4}; // (4, 8, 11)
    const int head = static_cast<int>(0.22 * h);
    const int foot = static_cast<int>(0.18 * h);
    for (int y = 0; y < h; ++y) {
        int as = 0;
        if (y < head)
            as = static_cast<int>(120 * std::pow(1 - static_cast<double>(y) / head, 1.5));
        const int i = h - 1 - y;
        if (i < foot)
            as = static_cast<int>(135 * std::pow(1 - static_cast<double>(i) / foot, 1.4));
        // Veil then scrim, folded into one multiply-add per byte: out = (in * k + add) >> 8.
        const double keep = (255.0 - av) * (255.0 - as) / 65025.0;
        // Example: a dim of 50 gives av 127; in a row without scrim k is 129 and add[0] is 1785,
        // so a byte of 255 becomes (32895 + 1785) >> 8 = 135. With no veil and no scrim k is 256
        // and bytes stay as they are.
        const auto k = static_cast<uint16_t>(std::lround(keep * 256));
        uint16_t add[4];
        for (int c = 0; c < 3; ++c) {
            const double v = (veil[c] * av * (255.0 - as) / 255.0 + scrim[c] * as) / 255.0;
            add[c] = static_cast<uint16_t>(std::lround(v * 256) + 128);
        }
        // The sum is then 256 * 255 + 128 for any k, which shifts down to 255 and still fits 16
        // bits.
        add[3] = static_cast<uint16_t>((256 - k) * 255 + 128); // keeps the unused byte at 255
        uint8_t* row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            uint8_t* p = row + x * 4;
            p[0] = static_cast<uint8_t>((p[0] * k + add[0]) >> 8);
            p[1] = static_cast<uint8_t>((p[1] * k + add[1]) >> 8);
            p[2] = static_cast<uint8_t>((p[2] * k + add[2]) >> 8);
            p[3] = static_cast<uint8_t>((p[3] * k + add[3]) >> 8);
        }
    }
}

} // namespace backdrop_detail

namespace {

// The window-sized picture covers the window: scale, the scaled size, the crop.
struct Cover {
    // nw and nh are the size of the whole scaled picture; left and top are where the window's crop
    // begins in it.
    int nw, nh, left, top;
};

Cover cover_for(QSize full, int w, int h) {
    const double scale =
        std::max(static_cast<double>(w) / full.width(), static_cast<double>(h) / full.height());
    Cover c;
    c.nw = std::max(w, static_cast<int>(full.width() * scale));
    c.nh = std::max(h, static_cast<int>(full.height() * scale));
    c.left = (c.nw - w) / 2;
    c.top = (c.nh - h) / 2;
    return c;
}

// A strong blur leaves nothing finer than a few pixels: such a picture is decoded,
// cropped and blurred at up to blur / 4 times below the window's size and then
// stretched, which gives the same picture for a fraction of the work.
QSize decode_need(const BackdropSettings& s, QSize need) {
    const double reduce = std::max(1.0, s.blur / 4.0);
    return QSize(std::max(1, static_cast<int>(std::ceil(need.width() / reduce))),
                 std::max(1, static_cast<int>(std::ceil(need.height() / reduce))));
}

uint32_t pixel(Rgb c) {
    return 0xff000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) |
           static_cast<uint32_t>(c.b);
}

void fill_ellipse(QImage& img, double x0, double y0, double x1, double y1, uint32_t colour) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Pixel centres are tested, and the box may reach beyond the image, as both blooms do.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1)
                row[x] = colour;
        }
    }
}

} // namespace

bool Backdrop::_src_covers(QSize need) const {
    // A full decode has no more detail to offer, and without a source there is nothing to enlarge,
    // so neither calls for another read.
    if (src.isNull() || src_denom_ == 1)
        return true;
    const Cover c = cover_for(src_full, need.width(), need.height());
    return src.width() >= c.nw && src.height() >= c.nh;
}

void Backdrop::_load_src(const BackdropSettings& s, QSize need) {
    // Cleared first, so that every early return below leaves no source and the gradient is drawn.
    src = QImage();
    src_full = QSize();
    src_denom_ = 1;
    if (s.mode != "Image" || s.image.empty())
        return;
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::u8path(s.image);
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    QImageReader reader(QString::fromStdString(s.image));
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty())
        return;
    // Widened before multiplying, since the product of two int sides can overflow.
    if (static_cast<long long>(full.width()) * full.height() > MAX_PICTURE_PIXELS)
        return; // refused unread: a decompression bomb or a picture far beyond any screen
    // The limit is in megabytes, at 4 bytes a pixel; the + 1 makes up for the division rounding
    // down.
    reader.setAllocationLimit(static_cast<int>(MAX_PICTURE_PIXELS * 4 / (1024 * 1024) + 1));
    // A picture much larger than the window is decoded reduced by the JPEG decoder
    // itself (1/2, 1/4, 1/8), never below need (the window's size, or less under a
    // strong blur: decode_need), so the passes that follow give the same picture at
    // a fraction of the work.
    int denom = 1;
    if (decoder_reduction && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        const Cover c = cover_for(full, need.width(), need.height());
        for (int d : {8, 4, 2})
            if (full.width() / d >= c.nw && full.height() / d >= c.nh) {
                // The strongest reduction that still covers is taken: 8000 x 6000 for a 1920 x
                // 1080 window needs about 1920 x 1440, so 8 (1000 x 750) fails and 4 (2000 x 1500)
                // is used.
                denom = d;
                break;
            }
        if (denom > 1)
            reader.setScaledSize(QSize(full.width() / denom, full.height() / denom));
    }
    // Under a blur the decoder's fast integer transform looks the same, for less
    // work (Qt's JPEG reader takes it below quality 50).
    if (s.blur > 0)
        reader.setQuality(49);
    QImage img = reader.read();
    ++loads;
    if (img.isNull())
        return; // unreadable: Aurora, silently
    src = img.convertToFormat(QImage::Format_RGB32);
    // The undivided size is kept, so the crop comes out the same however far the decode was
    // reduced.
    src_full = full;
    src_denom_ = denom;
}

QImage Backdrop::_picture(const BackdropSettings& s, int w, int h, double ratio) {
    const Cover c = cover_for(src_full, w, h);
    const double fx = static_cast<double>(src.width()) / c.nw, fy = static_cast<double>(src.height()) / c.nh;
    const QRectF box(c.left * fx, c.top * fy, w * fx, h * fy);
    if (s.blur > 0 && src_denom_ > 1 && (fx < 1 || fy < 1)) {
        // Decoded below the window's size under a strong blur: crop and blur at the
        // decoded size, then stretch.
        const double f = std::min(1.0, std::min(fx, fy));
        const int sw = std::max(2, static_cast<int>(std::lround(w * f)));
        const int sh = std::max(2, static_cast<int>(std::lround(h * f)));
        QImage small = imaging::resize_lanczos(src, sw, sh, box);
        imaging::gaussian_blur(small, s.blur * ratio * sw / w);
        return imaging::resize_bicubic(small, w, h);
    }
    QImage out = imaging::resize_lanczos(src, w, h, box);
    if (s.blur > 0)
        imaging::gaussian_blur(out, s.blur * ratio);
    return out;
}

QImage Backdrop::_gradient(const BackdropSettings& s, int w, int h) {
    const BackdropPreset& preset = backdrop_preset(s.mode);
    const Rgb a = parse_colour(preset.first), b = parse_colour(preset.second);
    uint32_t ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = pixel(mix(a, b, i / 255.0));
    constexpr int n = 96;
    QImage field(n, n, QImage::Format_RGB32);
    for (int y = 0; y < n; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(field.scanLine(y));
        // The weights add up to 1, so the index runs from 0 at the top left to 255 at the bottom
        // right and stays inside the ramp.
        for (int x = 0; x < n; ++x)
            row[x] = ramp[static_cast<int>(255 * (0.58 * x / (n - 1) + 0.42 * y / (n - 1)))];
    }
    QImage blooms(n, n, QImage::Format_RGB32);
    blooms.fill(0xff000000u);
    fill_ellipse(blooms, 0.05 * n, -0.15 * n, 0.55 * n, 0.40 * n, ramp[40]);
    fill_ellipse(blooms, 0.55 * n, 0.62 * n, 1.20 * n, 1.25 * n, ramp[215]);
    imaging::gaussian_blur(blooms, 0.18 * n);
    for (int y = 0; y < n; ++y) {
        uint8_t* f = field.scanLine(y);
        const uint8_t* g = blooms.constScanLine(y);
        // Mixes 65% field with 35% blooms; the 50 rounds to nearest.
        for (int i = 0; i < n * 4; ++i)
            f[i] = static_cast<uint8_t>((f[i] * 65 + g[i] * 35 + 50) / 100);
    }
    return imaging::resize_bicubic(field, std::max(2, w), std::max(2, h));
}

QImage Backdrop::image_for(int w, int h, double ratio) {
    if (!HAVE_IMAGING || w < 40 || h < 40)
        return {};
    if (!(ratio > 0) || !std::isfinite(ratio))
        ratio = 1.0;
    const BackdropSettings s = backdrop_settings(settings ? settings() : DEFAULT_SETTINGS());
    const int dw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int dh = std::max(1, static_cast<int>(std::lround(h * ratio)));
    if (!src_key || *src_key != s) {
        src_key = s;
        _load_src(s, decode_need(s, QSize(dw, dh)));
        photo = QImage();
    } else if (!_src_covers(decode_need(s, QSize(dw, dh)))) {
        // The window outgrew the reduced decode: read the picture again, larger.
        _load_src(s, decode_need(s, QSize(dw, dh)));
        photo = QImage();
    }
    if (!photo.isNull() && size == QSize(w, h) && dpr == ratio && key == s)
        return photo;
    QImage base;
    if (prepared_ && prepared_->key == s && prepared_->size == QSize(dw, dh)) { // prepare() skips pictures
        base = prepared_->image.get();
    } else {
        base = (s.mode == "Image" && !src.isNull()) ? _picture(s, dw, dh, ratio) : _gradient(s, dw, dh);
        backdrop_detail::veil_and_scrims(base, s.dim);
    }
    prepared_.reset();
    base.setDevicePixelRatio(ratio);
    photo = base;
    size = QSize(w, h);
    dpr = ratio;
    key = s;
    ++renders;
    return photo;
}

void Backdrop::prepare(int w, int h, double ratio) {
    if (!HAVE_IMAGING || w < 40 || h < 40 || !(ratio > 0) || !std::isfinite(ratio))
        return;
    const BackdropSettings s = backdrop_settings(settings ? settings() : DEFAULT_SETTINGS());
    if (s.mode == "Image")
        return;
    const int dw = std::max(1, static_cast<int>(std::lround(w * ratio)));
    const int dh = std::max(1, static_cast<int>(std::lround(h * ratio)));
    // Dropping an unfinished render waits for it, as a future from std::async does when destroyed.
    prepared_.reset();
    // The task works on its own copies of settings and size and touches no member, so it needs no
    // lock.
    prepared_.emplace(Prepared{s, QSize(dw, dh), std::async(std::launch::async, [s, dw, dh] {
                                   QImage base = _gradient(s, dw, dh);
                                   backdrop_detail::veil_and_scrims(base, s.dim);
                                   return base;
                               })});
}

bool Backdrop::paint_on(QPainter& p, const QWidget* widget) {
    if (!widget)
        return false;
    const QWidget* win = widget->window();
    if (win->width() <= 0 || win->height() <= 0)
        return false;
    QImage img;
    // While hold is set the old image is stretched to the new window size instead of rendered
    // anew, unless the settings have changed.
    if (hold && !photo.isNull() && key &&
        *key == backdrop_settings(settings ? settings() : DEFAULT_SETTINGS()))
        img = photo;
    else
        img = image_for(win->width(), win->height(), win->devicePixelRatioF());
    if (img.isNull())
        return false;
    // Image pixels per window pixel: the pixel ratio, or a stretch while held.
    const double rx = static_cast<double>(img.width()) / win->width();
    const double ry = static_cast<double>(img.height()) / win->height();
    // The widget's place in the window selects its part of the image: at a ratio of 1.5, a widget
    // at (100, 200) reads from (150, 300). Neighbouring widgets therefore join without a seam.
    const QPoint off = widget->mapTo(win, QPoint(0, 0));
    p.drawImage(QRectF(0, 0, widget->width(), widget->height()), img,
                QRectF(off.x() * rx, off.y() * ry, widget->width() * rx, widget->height() * ry));
    return true;
}

} // namespace tw
