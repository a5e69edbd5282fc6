// Rendered glass: the anti-aliased body of a control as an image, drawn three
// times too large and reduced with Lanczos, kept in a process-wide cache.
#pragma once

#include <QImage>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tw {

// False when rendered tiles are not to be used; every control then draws glass_body.
extern bool HAVE_IMAGING;

// The body of a w x h control (logical pixels) with corner radius radius in colour
// color, and a glow margin of glow pixels on every side (0: no glow, no margin).
// The result is (w + 2 glow) x (h + 2 glow) logical pixels rendered at dpr device
// pixels per logical pixel, with the body from (glow, glow). Behind the body lies
// bg_img (stretched to the tile), or page_bg, or, when page_bg is empty, nothing:
// the tile is then transparent outside the body and its glow, so whatever the
// widget's parents paint (the window backdrop, a card) shows through. A null image
// means no tile can be made (w or h under 2, or HAVE_IMAGING off); callers then
// draw glass_body. Equal requests return the same shared image.
QImage glass_tile(int w, int h, int radius, std::string_view color, std::string_view page_bg,
                  double gloss = 0.55, int glow = 0, bool hover = false, bool press = false,
                  const QImage* bg_img = nullptr, std::optional<std::string> bg_key = std::nullopt,
                  double dpr = 1.0);

// A control's see-through tile (nothing behind it but what its parents paint): the
// arguments of glass_tile that such a control sets.
struct TileRequest {
    int w = 0, h = 0, radius = 0;
    std::string color;
    double gloss = 0.55;
    int glow = 0;
    bool hover = false, press = false;
    double dpr = 1.0;
};
QImage glass_tile(const TileRequest& t);

// Starts rendering t on another thread, unless it is cached or already on its way;
// glass_tile then takes it from there. For a control about to be painted for
// the first time: its tile is ready by the paint. UI thread only.
void prefetch_tile(const TileRequest& t);

// At most 420 tiles, evicted in the order they were inserted; a hit does not make an
// entry younger. UI thread only.
class TileCache {
public:
    static constexpr size_t MAX_TILES = 420;
    // Renders on their way at once, at most.
    static constexpr size_t MAX_AHEAD = 16;

    const QImage* find(const std::string& key) const;
    void insert(const std::string& key, const QImage& img);
    bool contains(const std::string& key) const { return tiles_.count(key) != 0; }
    size_t size() const { return tiles_.size(); }
    // Forgets every tile, and the renders on their way.
    void clear();
    // How many tiles were rendered (not taken from the cache) since the start.
    long renders = 0;

    // A render started ahead (prefetch_tile), until glass_tile asks for its key.
    void put_ahead(const std::string& key, std::future<QImage> render);
    bool ahead(const std::string& key) const { return ahead_.count(key) != 0; }
    size_t ahead_count() const { return ahead_.size(); }
    // The tile rendered ahead for key, once it is done; none if it was not started
    // or it failed.
    std::optional<QImage> take_ahead(const std::string& key);

private:
    std::unordered_map<std::string, QImage> tiles_;
    std::deque<std::string> order_;
    std::unordered_map<std::string, std::future<QImage>> ahead_;
};

extern TileCache TILE_CACHE;

// The cache key of a request; gloss counts to two decimal places.
std::string tile_key(int w, int h, int radius, std::string_view color, std::string_view page_bg, double gloss,
                     int glow, bool hover, bool press, const std::optional<std::string>& bg_key, double dpr);

} // namespace tw
