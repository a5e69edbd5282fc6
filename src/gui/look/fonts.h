// The bundled fonts: Open Sans stands in for "Segoe UI" and Gelasio for "Georgia"
// wherever those are not installed, so the look is the same everywhere.
#pragma once

namespace tw {

// Loads the bundled font files (compiled into the program) and registers the
// substitutions. Once, after the QApplication exists; false if a file failed to load.
bool register_fonts();

} // namespace tw
