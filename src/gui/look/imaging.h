// The few image operations Qt lacks: Gaussian blur with a radius, and Lanczos and
// bicubic resampling. They work on 4-byte pixels (Format_RGB32,
// Format_ARGB32_Premultiplied: every byte is treated alike) and on 1-byte images
// (Format_Alpha8, Format_Grayscale8).
#pragma once

#include <QImage>
#include <QRectF>

namespace tw::imaging {

enum class Filter { Bicubic, Lanczos };

// Gaussian blur in place; radius is the standard deviation in pixels, approximated
// by three extended box passes each way. Edges repeat their outermost pixel.
// Radius 0 (or less) leaves the image as it is.
void gaussian_blur(QImage& img, double radius);

// Resamples the part box of src (source pixel coordinates; an empty box means the
// whole image) to w x h pixels. Reductions widen the filter by the reduction factor,
// so nothing aliases. The result has src's format.
QImage resample(const QImage& src, int w, int h, Filter filter, QRectF box = {});

inline QImage resize_lanczos(const QImage& src, int w, int h, QRectF box = {}) {
    return resample(src, w, h, Filter::Lanczos, box);
}
inline QImage resize_bicubic(const QImage& src, int w, int h, QRectF box = {}) {
    return resample(src, w, h, Filter::Bicubic, box);
}

// Working images, kept per slot and reused while their size and format stay the same,
// so repeated renders do not fault in fresh pages every time. Their pixels are
// whatever the last user left; never hand one out. One thread at a time.
class Scratch {
public:
    QImage& get(int slot, int w, int h, QImage::Format format);

private:
    QImage images_[4];
};

// The UI thread's working images.
Scratch& ui_scratch();

} // namespace tw::imaging
