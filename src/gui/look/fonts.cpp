#include "look/fonts.h"

#include "look/palette.h"

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QResource>
#include <QStringList>
#include <QtGlobal>
#include <system_error>
#include <utility>
#ifdef TOCKWELL_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace tw {

std::thread start_font_config() {
#ifdef TOCKWELL_FONTCONFIG
    try {
        return std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        return {}; // Qt starts fontconfig itself
    }
#else
    return {};
#endif
}

std::jthread warm_font_database() {
#ifdef TOCKWELL_FONTCONFIG
    try {
        return std::jthread([] {
            (void)QFontDatabase::families();
            // Measuring text is what asks for a family's fallbacks; the engines
            // made here stay with this thread.
            for (const char* family : {FS, FD})
                (void)QFontMetrics(QFont(family, 10)).horizontalAdvance(QStringLiteral("Aa"));
        });
    } catch (const std::system_error&) {
        return {}; // the first label fills them
    }
#else
    return {};
#endif
}

namespace {

// The file's bytes where the program holds them; a copy only if they are compressed.
QByteArray resource_bytes(const char* path) {
    const QResource r(QString::fromLatin1(path));
    if (!r.isValid())
        return {};
    if (r.compressionAlgorithm() != QResource::NoCompression)
        return r.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()), static_cast<qsizetype>(r.size()));
}

} // namespace

void choose_font_engine() {
#ifdef Q_OS_WIN
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

bool register_fonts() {
    static int result = -1;
    if (result >= 0)
        return result == 1;
    bool ok = true;
    QStringList sans, serif, symbols;
    const struct {
        const char* file;
        QStringList* families;
    } files[] = {
        {":/tockwell/fonts/OpenSans-Regular.ttf", &sans},
        {":/tockwell/fonts/OpenSans-Bold.ttf", &sans},
        {":/tockwell/fonts/gelasio-latin-400-normal.ttf", &serif},
        {":/tockwell/fonts/gelasio-latin-700-normal.ttf", &serif},
        {":/tockwell/fonts/TockwellSymbols-Regular.ttf", &symbols},
        {":/tockwell/fonts/TockwellSymbols-Bold.ttf", &symbols},
    };
    for (const auto& f : files) {
        const int id = QFontDatabase::addApplicationFontFromData(resource_bytes(f.file));
        if (id < 0) {
            ok = false;
            continue;
        }
        *f.families << QFontDatabase::applicationFontFamilies(id);
    }
    // Substitutes stand in where the named family is missing, and Qt also looks
    // through them for a glyph the chosen font lacks, before any system font: the
    // symbol font therefore follows the text font in both lists.
    for (const auto& [family, own] : {std::pair{FS, &sans}, std::pair{FD, &serif}}) {
        QStringList list;
        if (!own->isEmpty())
            list << own->first();
        if (!symbols.isEmpty())
            list << symbols.first();
        QFont::insertSubstitutions(family, list);
        // A system copy of the text font also falls back to the bundled symbols.
        if (!own->isEmpty() && !symbols.isEmpty())
            QFont::insertSubstitution(own->first(), symbols.first());
    }
    result = ok ? 1 : 0;
    return ok;
}

} // namespace tw
