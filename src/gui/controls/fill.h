// Solid widget backgrounds that do not count as opaque to Qt.
#pragma once

class QWidget;

namespace tw {

// Fills w with its palette's Window colour before w paints, like
// autoFillBackground, but without Qt treating w as opaque: an opaque child is cut
// out of its parent's clip, and with dozens of labels on a page every fill of the
// parent then runs span by span (half the page's paint time). The parent now
// paints under the child, a plain rectangle fill.
void fill_background(QWidget* w);
// Undoes fill_background: w shows what lies under it again.
void clear_background(QWidget* w);

} // namespace tw
