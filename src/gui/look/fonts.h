// The bundled fonts: Open Sans stands in for "Segoe UI" and Gelasio for "Georgia"
// wherever those are not installed, so the look is the same everywhere.
#pragma once

#include <thread>

namespace tw {

// Where Qt finds fonts through fontconfig (Linux), fontconfig reads its settings
// and font caches the first time it is asked, several milliseconds. Started before
// the QApplication, that happens on a thread of its own while Qt connects to the
// display; join it before the first font is asked for. Elsewhere nothing runs.
std::thread start_font_config();

// Fills Qt's font database and its lists of fallback fonts for the program's two
// families on a thread of its own, while the window and the first page are made:
// both are shared by every thread (the font engines are not), and the first label
// measured would otherwise wait for them. After register_fonts; the thread is
// joined as it goes, so keep it inside the QApplication's life. Where Qt finds
// fonts through fontconfig only.
std::jthread warm_font_database();

// Picks the font engine, before the QApplication exists. On Windows that is
// FreeType: the GDI engine drops the bundled symbol font's regular weight at
// 125 % and 150 %. A QT_QPA_PLATFORM the user set wins.
void choose_font_engine();

// Registers the bundled font files where they are compiled into the program (no
// copy is made) and the substitutions. Once, after the QApplication exists; false
// if a file failed to load.
bool register_fonts();

} // namespace tw
