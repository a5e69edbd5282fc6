// Display scale. Qt already scales logical pixels by the device pixel ratio, so
// SCALE only carries what is left: the screen's logical DPI over 96.
#pragma once

class QWidget;

namespace tw {

extern double SCALE;

// px x SCALE, halves to the even neighbour, never below 1.
int S(double px);
int S_with(double px, double scale);
// Fixes SCALE from the main window's screen; once, before anything is sized.
void init_display(QWidget* root);

} // namespace tw
