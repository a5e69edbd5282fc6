// The window backdrop: a preset gradient or the user's picture (cover-scaled, centre
// cropped, blurred), under a dark veil and two scrims, one picture for the whole
// window. Widgets that show it paint their slice of it, lined up with the window.
#pragma once

#include "look/backdrop_settings.h"
#include "model/records.h"

#include <QImage>
#include <QSize>
#include <functional>
#include <future>
#include <optional>

class QPainter;
class QWidget;

namespace tw {

// Pictures with more pixels than this are refused unread (a small file can claim a
// huge size); the backdrop then shows Aurora.
inline constexpr long long MAX_PICTURE_PIXELS = 100'000'000;

class Backdrop {
public:
    // The Settings map the backdrop follows; the defaults until one is given.
    std::function<const Json&()> settings;

    // The picture for a window of w x h logical pixels, rendered at dpr device pixels
    // per logical pixel; null when the window is under 40 x 40 or HAVE_IMAGING is off.
    // Same size and settings: the same image, not rendered again.
    QImage image_for(int w, int h, double dpr = 1.0);

    // Starts rendering a preset gradient for that window size on another thread,
    // while the program goes on starting; image_for takes it if nothing changed
    // meanwhile. Pictures are not prepared.
    void prepare(int w, int h, double dpr);

    // Paints the part of the window's backdrop that lies under widget, so that the
    // picture's top-left pixel falls on the window's top-left corner. False (nothing
    // painted) when there is no backdrop.
    bool paint_on(QPainter& p, const QWidget* widget);

    // The user's picture as decoded (possibly reduced by the JPEG decoder), and the
    // settings it was loaded for.
    QImage src;
    QSize src_full; // the picture's own size
    std::optional<BackdropSettings> src_key;
    QImage photo;     // the last render
    QSize size;       // its window size, logical pixels
    double dpr = 1.0; // and pixel ratio
    std::optional<BackdropSettings> key;

    // Let the JPEG decoder reduce a picture much larger than the window.
    bool decoder_reduction = true;

    // While the window is being resized, paint_on stretches the last picture over
    // the window instead of rendering one per intermediate size; the owner clears
    // it once the size has settled and repaints.
    bool hold = false;

    long loads = 0;   // times the picture file was decoded
    long renders = 0; // times a picture was rendered

private:
    void _load_src(const BackdropSettings& s, QSize need);
    static QImage _gradient(const BackdropSettings& s, int w, int h);
    struct Prepared {
        BackdropSettings key;
        QSize size; // device pixels
        std::future<QImage> image;
    };
    std::optional<Prepared> prepared_;
    QImage _picture(const BackdropSettings& s, int w, int h, double ratio);
    bool _src_covers(QSize need) const;
    int src_denom_ = 1;
};

extern Backdrop BACKDROP;

namespace backdrop_detail {
// The veil and the two scrims, in place, on a Format_RGB32 picture.
void veil_and_scrims(QImage& img, int dim_percent);
} // namespace backdrop_detail

} // namespace tw
