/*
 * Loads the bundled sans and serif files into Qt's font database and registers the first family of
 * each group as the substitute for FS or FD. The work runs on the first call, and later calls
 * return the stored outcome.
 */
#include "look/fonts.h"

#include "look/palette.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace tw {

bool register_fonts() {
    // -1 means not tried yet; afterwards 0 or 1.
    static int result = -1;
    if (result >= 0)
        return result == 1;
    bool ok = true;
    QStringList sans, serif;
    const struct {
        const char* file;
        QStringList* families;
    } files[] = {
        {":/tockwell/fonts/OpenSans-Regular.ttf", &sans},
        {":/tockwell/fonts/OpenSans-Bold.ttf", &sans},
        {":/tockwell/fonts/gelasio-latin-400-normal.woff2", &serif},
        {":/tockwell/fonts/gelasio-latin-700-normal.woff2", &serif},
    };
    for (const auto& f : files) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(f.file));
        // A failed file makes the result false, yet the others still load and can supply the
        // substitute.
        if (id < 0) {
            ok = false;
            continue;
        }
        *f.families << QFontDatabase::applicationFontFamilies(id);
    }
    // Substitutes apply only where the named family itself is missing.
    if (!sans.isEmpty())
        QFont::insertSubstitution(FS, sans.first());
    if (!serif.isEmpty())
        QFont::insertSubstitution(FD, serif.first());
    result = ok ? 1 : 0;
    return ok;
}

} // namespace tw
