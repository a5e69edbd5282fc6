// The bundled fonts: Open Sans stands in for "Segoe UI" and Gelasio for "Georgia"
// wherever those are not installed, so the look is the same everywhere.
#pragma once

namespace tw {

// Picks the font engine, before the QApplication exists. On Windows that is
// FreeType: the GDI engine drops the bundled symbol font's regular weight at
// 125 % and 150 %. A QT_QPA_PLATFORM the user set wins.
void choose_font_engine();

// Loads the bundled font files (compiled into the program) and registers the
// substitutions. Once, after the QApplication exists; false if a file failed to load.
bool register_fonts();

} // namespace tw
