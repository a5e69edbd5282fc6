#include "look/tiles.h"

#include "look/colour.h"
#include "look/glow_mask.h"
#include "look/imaging.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tw {

// While this is false, glass_tile returns a null image before it looks at the cache.
bool HAVE_IMAGING = true;
TileCache TILE_CACHE;

namespace {

constexpr int SS = 3; // supersampling factor

// Each component has to lie in 0..255, or its bits would run into the neighbouring channel.
uint32_t premul_opaque(Rgb c) {
    return 0xff000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) |
           static_cast<uint32_t>(c.b);
}

// Moves every pixel toward the opaque colour c by mask / 255 (premultiplied, so a
// transparent background takes the colour with the mask as its alpha).
inline uint8_t toward(int from, int to, int a) {
    // Adding 127 rounds the division; a = 0 returns from and a = 255 returns to exactly.
    return static_cast<uint8_t>((from * (255 - a) + to * a + 127) / 255);
}

// Alpha moves toward 255 by the same share as the colours. White over a fully transparent pixel
// with a = 128 gives 0x80808080, which is valid premultiplied data.
uint32_t blend_pixel(uint32_t bg, Rgb c, int a) {
    const uint32_t b = toward(bg & 0xff, c.b, a), g = toward((bg >> 8) & 0xff, c.g, a),
                   r = toward((bg >> 16) & 0xff, c.r, a), al = toward(bg >> 24, 255, a);
    return (al << 24) | (r << 16) | (g << 8) | b;
}

// Per canvas row, the columns [lo, hi) the body will cover whole: the glow need not be
// drawn there. Empty (lo == hi) where it covers none.
struct Covered {
    int top = 0;
    std::vector<int> lo, hi;
    void span(int y, int cw, int& a, int& b) const {
        const int i = y - top;
        a = b = cw;
        if (i >= 0 && i < static_cast<int>(lo.size()) && hi[i] > lo[i]) {
            a = lo[i];
            b = hi[i];
        }
    }
};

// Calls f(p, m, x) for every pixel of the canvas the body will not cover whole.
template <typename F> void for_glow_pixels(QImage& canvas, const QImage& mask, const Covered& covered, F f) {
    const int cw = canvas.width(), ch = canvas.height();
    for (int y = 0; y < ch; ++y) {
        auto* p = reinterpret_cast<uint32_t*>(canvas.scanLine(y));
        const uint8_t* m = mask.constScanLine(y);
        int a, b;
        covered.span(y, cw, a, b);
        for (int x = 0; x < a; ++x)
            f(p, m, x);
        for (int x = b; x < cw; ++x)
            f(p, m, x);
    }
}

void paste_through(QImage& canvas, const QImage& mask, Rgb c, const Covered& covered) {
    for_glow_pixels(canvas, mask, covered, [&](uint32_t* p, const uint8_t* m, int x) {
        if (m[x])
            p[x] = blend_pixel(p[x], c, m[x]);
    });
}

// The same over a flat background: one table look-up per pixel.
void paste_through_flat(QImage& canvas, const QImage& mask, uint32_t bg, Rgb c, const Covered& covered) {
    uint32_t lut[256];
    for (int a = 0; a < 256; ++a)
        lut[a] = blend_pixel(bg, c, a);
    for_glow_pixels(canvas, mask, covered, [&](uint32_t* p, const uint8_t* m, int x) { p[x] = lut[m[x]]; });
}

// The horizontal gradient with the sheen over the top 46 % and the shade below.
QImage& body_gradient(int bw, int bh, Rgb c1, Rgb c2, double gloss, imaging::Scratch& scratch) {
    QImage& body = scratch.get(1, bw, bh, QImage::Format_ARGB32_Premultiplied);
    std::vector<uint8_t> cols(static_cast<size_t>(bw) * 4);
    for (int x = 0; x < bw; ++x) {
        const Rgb c = mix(c1, c2, static_cast<double>(x) / std::max(1, bw - 1));
        cols[x * 4] = static_cast<uint8_t>(c.b);
        cols[x * 4 + 1] = static_cast<uint8_t>(c.g);
        cols[x * 4 + 2] = static_cast<uint8_t>(c.r);
        cols[x * 4 + 3] = 255;
    }
    const int n = bw * 4;
    for (int y = 0; y < bh; ++y) {
        const double t = static_cast<double>(y) / std::max(1, bh - 1);
        int a, over;
        if (t < 0.46) {
            const double k = 1 - t / 0.46;
            a = static_cast<int>(255 * gloss * k * k);
            over = 255;
        } else {
            a = static_cast<int>(150 * std::pow((t - 0.46) / 0.54, 1.6));
            over = 0;
        }
        a = std::clamp(a, 0, 255);
        const uint16_t keep = static_cast<uint16_t>(255 - a);
        const uint16_t add = static_cast<uint16_t>(over * a + 128);
        uint8_t* row = body.scanLine(y);
        // (v * keep + over * a) / 255, rounded, in 16-bit lanes.
        for (int i = 0; i < n; ++i) {
            const uint16_t v = static_cast<uint16_t>(cols[i] * keep + add);
            row[i] = static_cast<uint8_t>((v + (v >> 8)) >> 8);
        }
        auto* px = reinterpret_cast<uint32_t*>(row);
        for (int x = 0; x < bw; ++x)
            px[x] |= 0xff000000u;
    }
    return body;
}

// Anti-aliased coverage of a pixel whose centre lies d pixels outside a shape.
inline float cover(float d) {
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

// Signed distance from (x, y) to a rounded rectangle with centre (cx, cy), half
// sizes hx, hy and corner radius r (negative inside).
inline float round_rect_distance(float x, float y, float cx, float cy, float hx, float hy, float r) {
    const float qx = std::fabs(x - cx) - (hx - r);
    const float qy = std::fabs(y - cy) - (hy - r);
    // Only where both are positive does the corner arc lie nearest; elsewhere a straight edge
    // does.
    if (qx <= 0 || qy <= 0)
        return std::max(qx, qy) - r;
    return std::sqrt(qx * qx + qy * qy) - r;
}

// Approximate signed distance to an ellipse with centre (0, 0) and radii a, b.
inline float ellipse_distance(float dx, float dy, float a, float b) {
    // An ellipse without area counts as far away, so cover gives 0 for it.
    if (a <= 0 || b <= 0)
        return 1e9f;
    const float u = dx / a, v = dy / b;
    const float f = std::sqrt(u * u + v * v);
    const float g = std::sqrt(u * u / (a * a) + v * v / (b * b));
    // At the very centre the gradient is 0 and cannot divide, so the smaller radius serves as the
    // depth.
    return g > 0 ? (f * f - 1) / (2 * g) : -std::min(a, b); // (f^2 - 1) / |grad f^2|
}

inline void lighten(uint8_t* px, float alpha) {
    // White blended over an opaque pixel.
    for (int k = 0; k < 3; ++k)
        px[k] = static_cast<uint8_t>(px[k] + (255 - px[k]) * alpha + 0.5f);
}

// The rim's and the arc's shapes, in the body's float pixel coordinates.
struct RimShape {
    int bw, bh;
    float lw, fbh, hx, hy, cx, cy, r;
    float ea, eb, ecy; // the arc's ellipse: outer radii, centre height
};

// The rim on one row. Away from the top and bottom rows only the ends carry it: the
// middle, closer to the centre than both limits, is left out, and as it is one run
// the walk goes in from both ends up to it.
void draw_rim_row(uint8_t* row, float py, const RimShape& g) {
    const bool edge_row = py < 1 + g.lw + 1.5f || py > g.fbh - 1 - g.lw - 1.5f;
    const float straight = std::max(0.0f, g.hx - g.r); // half length of the straight top edge
    const float clear = std::min(straight, g.hx - g.lw - 1.5f);
    auto rim = [&](int x) {
        const float px = static_cast<float>(x) + 0.5f;
        if (!edge_row && std::fabs(px - g.cx) < clear)
            return false;
        const float d = round_rect_distance(px, py, g.cx, g.cy, g.hx, g.hy, g.r);
        const float a = cover(d) - cover(d + g.lw);
        if (a > 0)
            lighten(row + x * 4, a * (120.0f / 255.0f));
        return true;
    };
    int xl = 0;
    while (xl < g.bw && rim(xl))
        ++xl;
    for (int x = g.bw - 1; x > xl && rim(x); --x) {
    }
}

// The arc's band on one row above the ellipse's centre: between the outer and the
// inner ellipse.
void draw_arc_row(uint8_t* row, float py, const RimShape& g) {
    const float dy = py - g.ecy;
    const float ea = g.ea, eb = g.eb, cx = g.cx;
    const float wo = ea * std::sqrt(std::max(0.0f, 1 - (dy / eb) * (dy / eb)));
    const float ib = eb - g.lw, ia = ea - g.lw;
    const bool inner = ib > 0 && std::fabs(dy) < ib;
    const float wi = inner ? ia * std::sqrt(std::max(0.0f, 1 - (dy / ib) * (dy / ib))) : 0;
    auto band = [&](float from, float to) {
        const int xa = std::max(0, static_cast<int>(std::floor(from)));
        const int xb = std::min(g.bw, static_cast<int>(std::ceil(to)));
        for (int x = xa; x < xb; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - cx;
            const float d = ellipse_distance(dx, dy, ea, eb);
            const float a = cover(d) - (inner || ib > 0 ? cover(ellipse_distance(dx, dy, ia, ib)) : 0.0f);
            if (a > 0)
                lighten(row + x * 4, a * (90.0f / 255.0f));
        }
    };
    if (inner && wi > 2) {
        band(cx - wo - 1.5f, cx - wi + 1.5f);
        band(cx + wi - 1.5f, cx + wo + 1.5f);
    } else {
        band(cx - wo - 1.5f, cx + wo + 1.5f);
    }
}

// The white rim (alpha 120) inside (1, 1)-(bw - 2, bh - 2) and the top arc (alpha 90),
// the upper half of the ellipse in (1, 1)-(bw - 2, 1.4 bh), both lw wide.
void draw_rim_and_arc(QImage& body, double rr, double lw_d) {
    RimShape g{};
    g.bw = body.width();
    g.bh = body.height();
    g.lw = static_cast<float>(lw_d);
    const float fbw = static_cast<float>(g.bw);
    g.fbh = static_cast<float>(g.bh);
    g.hx = (fbw - 2) / 2;
    g.hy = (g.fbh - 2) / 2;
    g.cx = fbw / 2;
    g.cy = g.fbh / 2;
    g.r = std::min({static_cast<float>(rr), g.hx, g.hy});
    g.ea = (fbw - 2) / 2;
    g.eb = (1.4f * g.fbh - 1) / 2;
    g.ecy = 1 + g.eb;
    for (int y = 0; y < g.bh; ++y) {
        uint8_t* row = body.scanLine(y);
        const float py = static_cast<float>(y) + 0.5f;
        draw_rim_row(row, py, g);
        if (py <= g.ecy)
            draw_arc_row(row, py, g);
    }
}

// The rounded shape of a bw x bh body with corner radius rr: the signed distance of
// pixel (x, y) from its edge.
struct BodyShape {
    float hx, hy, r;
    BodyShape(int bw, int bh, double rr)
        : hx(static_cast<float>(bw) / 2), hy(static_cast<float>(bh) / 2),
          r(std::min({static_cast<float>(rr), hx, hy})) {}
    float distance(int x, int y) const {
        return round_rect_distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, hx, hy, hx, hy,
                                   r);
    }
};

// The body's rows on a canvas canvas_w wide at (ox, oy), each with the run of pixels
// wholly inside the shape. The distance grows with the distance from the centre
// column, so the inside is one run: walk in from both ends.
Covered covered_by_body(int bw, int bh, double rr, int ox, int oy, int canvas_w) {
    const BodyShape shape(bw, bh, rr);
    const int xmax = std::min(bw, canvas_w - ox);
    Covered c;
    c.top = oy;
    c.lo.assign(static_cast<size_t>(bh), 0);
    c.hi.assign(static_cast<size_t>(bh), 0);
    for (int y = 0; y < bh; ++y) {
        int xl = 0;
        while (xl < xmax && shape.distance(xl, y) > -0.5f)
            ++xl;
        int xr = xmax;
        while (xr > xl && shape.distance(xr - 1, y) > -0.5f)
            --xr;
        c.lo[y] = ox + xl;
        c.hi[y] = ox + xr;
    }
    return c;
}

// Pastes the opaque body onto the canvas at (ox, oy) through its rounded shape:
// the covered runs whole, the pixels beside them blended by their coverage.
void paste_body(QImage& canvas, const QImage& body, int ox, int oy, double rr, const Covered& covered) {
    const int bw = body.width(), bh = body.height();
    const BodyShape shape(bw, bh, rr);
    const int ch = canvas.height();
    const int xmax = std::min(bw, canvas.width() - ox);
    for (int y = 0; y < bh; ++y) {
        const int cyy = oy + y;
        if (cyy < 0 || cyy >= ch)
            continue;
        const auto* src = reinterpret_cast<const uint32_t*>(body.constScanLine(y));
        auto* dst = reinterpret_cast<uint32_t*>(canvas.scanLine(cyy)) + ox;
        auto edge = [&](int x) {
            const float d = shape.distance(x, y);
            if (d <= -0.5f || d >= 0.5f)
                return;
            const int a = static_cast<int>(cover(d) * 255 + 0.5f);
            const uint32_t s = src[x], t = dst[x];
            uint32_t o = 0;
            for (int k = 0; k < 32; k += 8) {
                const int sv = (s >> k) & 0xff, tv = (t >> k) & 0xff;
                o |= static_cast<uint32_t>((sv * a + tv * (255 - a) + 127) / 255) << k;
            }
            dst[x] = o;
        };
        const int xl = covered.lo[y] - ox, xr = covered.hi[y] - ox;
        for (int x = 0; x < xl; ++x)
            edge(x);
        if (xr > xl)
            std::memcpy(dst + xl, src + xl, static_cast<size_t>(xr - xl) * 4);
        for (int x = std::max(xl, xr); x < xmax; ++x)
            edge(x);
    }
}

QImage render_tile(int w, int h, int radius, std::string_view color, std::string_view page_bg, double gloss,
                   int glow, bool hover, bool press, const QImage* bg_img, double dpr,
                   imaging::Scratch& scratch) {
    auto [s1, s2] = gradient_for(color);
    Rgb c1 = parse_colour(s1), c2 = parse_colour(s2);
    if (hover) {
        c1 = mix(c1, Rgb{255, 255, 255}, 0.16);
        c2 = mix(c2, Rgb{255, 255, 255}, 0.1);
    }
    // Geometry in supersampled device pixels.
    const double k = SS * dpr;
    const int out_w = std::max(1, static_cast<int>(std::lround((w + 2 * glow) * dpr)));
    const int out_h = std::max(1, static_cast<int>(std::lround((h + 2 * glow) * dpr)));
    const int W = out_w * SS, H = out_h * SS;
    const int bw = std::max(1, static_cast<int>(std::lround(w * k)));
    const int bh = std::max(1, static_cast<int>(std::lround(h * k)));
    const double rr = radius * k;
    const int ox = static_cast<int>(std::lround(glow * k));
    int oy = ox;
    if (press)
        oy += static_cast<int>(1.5 * k);

    const bool flat = !bg_img || bg_img->isNull();
    const Covered covered = covered_by_body(bw, bh, rr, ox, oy, W);
    const uint32_t flat_bg = page_bg.empty() ? 0u : premul_opaque(parse_colour(page_bg));
    QImage& canvas = scratch.get(2, W, H, QImage::Format_ARGB32_Premultiplied);
    if (!flat) {
        const QImage slice = imaging::resize_bicubic(bg_img->convertToFormat(QImage::Format_RGB32), W, H);
        for (int y = 0; y < H; ++y) // opaque RGB32 is valid premultiplied ARGB32
            std::memcpy(canvas.scanLine(y), slice.constScanLine(y), static_cast<size_t>(W) * 4);
    }
    if (glow > 0) {
        const double drop = 2 * dpr * SS; // 2 final pixels down
        const QImage mask = glow_mask({W, H, static_cast<double>(ox), oy + drop, static_cast<double>(ox + bw),
                                       oy + bh + drop, rr, glow * k * 0.75});
        if (flat)
            paste_through_flat(canvas, mask, flat_bg, mix(c1, c2, 0.5), covered);
        else
            paste_through(canvas, mask, mix(c1, c2, 0.5), covered);
    } else if (flat) {
        canvas.fill(flat_bg);
    }

    QImage& body = body_gradient(bw, bh, c1, c2, gloss, scratch);
    draw_rim_and_arc(body, rr, SS * dpr);
    paste_body(canvas, body, ox, oy, rr, covered);
    QImage out = imaging::resize_lanczos(canvas, out_w, out_h);
    out.setDevicePixelRatio(dpr);
    return out;
}

double usable_dpr(double dpr) {
    return dpr > 0 && std::isfinite(dpr) ? dpr : 1.0;
}

QImage render_request(const TileRequest& t, imaging::Scratch& scratch) {
    return render_tile(t.w, t.h, t.radius, t.color, "", t.gloss, t.glow, t.hover, t.press, nullptr, t.dpr,
                       scratch);
}

// Renders ahead one after another on one thread, started by the first request and
// gone once none is left: one set of working images, however many controls are
// shown at once.
class RenderAhead {
public:
    std::future<QImage> add(const TileRequest& request) {
        std::promise<QImage> done;
        std::future<QImage> result = done.get_future();
        const std::lock_guard<std::mutex> hold(lock_);
        if (!running_) {
            std::thread(&RenderAhead::work, this).detach(); // waits for the lock, then finds the job
            running_ = true;
        }
        jobs_.emplace_back(request, std::move(done));
        return result;
    }

private:
    void work() {
        imaging::Scratch scratch;
        for (;;) {
            std::pair<TileRequest, std::promise<QImage>> job;
            {
                const std::lock_guard<std::mutex> hold(lock_);
                if (jobs_.empty()) {
                    running_ = false;
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            try {
                job.second.set_value(render_request(job.first, scratch));
            } catch (...) {
                job.second.set_exception(std::current_exception());
            }
        }
    }

    std::mutex lock_;
    std::deque<std::pair<TileRequest, std::promise<QImage>>> jobs_;
    bool running_ = false;
};

// Never destroyed: its thread may still be at work when the program ends.
RenderAhead& render_ahead() {
    static auto* ahead = new RenderAhead;
    return *ahead;
}

} // namespace

// Joins the arguments that decide the pixels. gloss counts in hundredths and dpr in thousandths,
// so gloss 0.5 and 0.504 share a tile.
std::string tile_key(int w, int h, int radius, std::string_view color, std::string_view page_bg, double gloss,
                     int glow, bool hover, bool press, const std::optional<std::string>& bg_key, double dpr) {
    std::string key;
    key.reserve(96);
    key += std::to_string(w) + ',' + std::to_string(h) + ',' + std::to_string(radius) + ',';
    key += color;
    key += ',';
    key += page_bg;
    key += ',' + std::to_string(std::lround(gloss * 100)) + ',' + std::to_string(glow) + ',' +
           (hover ? '1' : '0') + ',' + (press ? '1' : '0') + ',';
    // The leading k keeps a bg_key of "-" apart from having none.
    key += bg_key ? "k" + *bg_key : std::string("-");
    key += ',' + std::to_string(std::lround(dpr * 1000));
    return key;
}

// The pointer leads into the cache, so the image has to be copied before an insert or clear can
// drop it.
const QImage* TileCache::find(const std::string& key) const {
    auto it = tiles_.find(key);
    return it == tiles_.end() ? nullptr : &it->second;
}

// A key enters order_ only when it is new, so both containers hold the same keys. Replacing an
// image keeps its place in the queue, and a find does not renew it: the tile first inserted goes
// first.
void TileCache::insert(const std::string& key, const QImage& img) {
    if (tiles_.insert_or_assign(key, img).second)
        order_.push_back(key);
    while (order_.size() > MAX_TILES) {
        tiles_.erase(order_.front());
        order_.pop_front();
    }
}

void TileCache::clear() {
    ahead_.clear(); // their renders finish unseen
    tiles_.clear();
    order_.clear();
}

void TileCache::put_ahead(const std::string& key, std::future<QImage> render) {
    ahead_.insert_or_assign(key, std::move(render));
}

std::optional<QImage> TileCache::take_ahead(const std::string& key) {
    const auto it = ahead_.find(key);
    if (it == ahead_.end())
        return std::nullopt;
    std::future<QImage> render = std::move(it->second);
    ahead_.erase(it);
    try {
        return render.get();
    } catch (const std::exception&) {
        return std::nullopt; // rendered again here
    }
}

QImage glass_tile(int w, int h, int radius, std::string_view color, std::string_view page_bg, double gloss,
                  int glow, bool hover, bool press, const QImage* bg_img, std::optional<std::string> bg_key,
                  double dpr) {
    if (!HAVE_IMAGING || w < 2 || h < 2)
        return {};
    dpr = usable_dpr(dpr);
    glow = std::max(0, glow);
    const std::string key = tile_key(w, h, radius, color, page_bg, gloss, glow, hover, press, bg_key, dpr);
    if (const QImage* hit = TILE_CACHE.find(key))
        return *hit;
    std::optional<QImage> img = TILE_CACHE.take_ahead(key);
    if (!img)
        img = render_tile(w, h, radius, color, page_bg, gloss, glow, hover, press, bg_img, dpr,
                          imaging::ui_scratch());
    ++TILE_CACHE.renders;
    TILE_CACHE.insert(key, *img);
    return *img;
}

QImage glass_tile(const TileRequest& t) {
    return glass_tile(t.w, t.h, t.radius, t.color, "", t.gloss, t.glow, t.hover, t.press, nullptr,
                      std::nullopt, t.dpr);
}

void prefetch_tile(const TileRequest& t) {
    if (!HAVE_IMAGING || t.w < 2 || t.h < 2 || TILE_CACHE.ahead_count() >= TileCache::MAX_AHEAD)
        return;
    TileRequest request = t;
    request.dpr = usable_dpr(t.dpr);
    request.glow = std::max(0, t.glow);
    const std::string key = tile_key(request.w, request.h, request.radius, request.color, "", request.gloss,
                                     request.glow, request.hover, request.press, std::nullopt, request.dpr);
    if (TILE_CACHE.contains(key) || TILE_CACHE.ahead(key))
        return;
    try {
        TILE_CACHE.put_ahead(key, render_ahead().add(request));
    } catch (const std::system_error&) {
        // no thread to be had: the paint renders it
    }
}

} // namespace tw
