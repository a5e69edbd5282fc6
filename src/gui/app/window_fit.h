// The main window inside the work area of its screen (the screen less the taskbar
// or panels), frame included, at every display scale.
#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace tw {

struct WindowFit {
    QSize size;       // inside the frame
    QSize minimum;    // inside the frame, never more than fits
    QPoint frame_pos; // top-left of the frame, the whole window centred
};

// wanted and minimum are inner sizes; frame is what the window manager adds.
WindowFit fit_window(QSize wanted, QSize minimum, QRect work, QMargins frame);

// Sizes and centres w on its screen now, and again whenever its frame turns out
// other than assumed (the window manager tells it only once the window is shown)
// or it moves to a screen it does not fit. Called again, the new sizes replace the old.
void keep_fitted(QWidget* w, QSize wanted, QSize minimum);

} // namespace tw
