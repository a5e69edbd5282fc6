// Every character the interface can show that is not plain ASCII must come from
// the fonts compiled into the program, never from whatever the machine has.
#include "look/fonts.h"
#include "look/palette.h"
#include "model/rules.h"
#include "pages/shell.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <algorithm>

namespace tw {
namespace {

// The non-ASCII string literals of a C++ source: \u and \U escapes decoded, raw
// UTF-8 kept, comments and character literals skipped.
QStringList non_ascii_literals(const QString& src) {
    // A single pass in which each branch leaves i on the last character of what it consumed, so
    // the loop's own ++i moves on to the next one.
    QStringList out;
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = src[i];
        if (c == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
            // end is the position of the star, so end + 1 is the closing slash. A comment that is
            // never closed ends the scan.
            const qsizetype end = src.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == '\'') {
            // Character literals are stepped over because one holding a double quote would
            // otherwise open a string. A backslash takes the next character with it, so an escaped
            // quote does not end the literal.
            for (++i; i < n && src[i] != '\''; ++i)
                if (src[i] == '\\')
                    ++i;
        } else if (c == '"') {
            QString text;
            bool wide = false;
            for (++i; i < n && src[i] != '"'; ++i) {
                if (src[i] != '\\') {
                    wide |= src[i].unicode() > 0x7f;
                    text += src[i];
                    continue;
                }
                const QChar e = src[++i];
                const int digits = e == 'u' ? 4 : e == 'U' ? 8 : 0;
                // Other escapes stay as a backslash and a letter, both ASCII, so they never make a
                // text count as wide. Consuming both characters here also keeps an escaped quote
                // from closing the string.
                if (digits == 0) {
                    text += '\\';
                    text += e;
                    continue;
                }
                const char32_t cp = src.mid(i + 1, digits).toUInt(nullptr, 16);
                text += QString::fromUcs4(&cp, 1);
                // Judged by the decoded value, since the escape itself is written in plain ASCII.
                wide |= cp > 0x7f;
                i += digits;
            }
            if (wide)
                out << text;
        }
    }
    return out;
}

// Sources that cannot be opened are passed over, and without the source folder only the glyphs of
// the two tables are returned. Repeated texts are kept.
QStringList program_texts() {
    QStringList texts;
    QDirIterator it(QStringLiteral(TOCKWELL_SOURCE_DIR "/src"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            texts << non_ascii_literals(QString::fromUtf8(f.readAll()));
    }
    // The look's own tables, whatever form their sources take.
    for (const auto& c : CATEGORIES)
        texts << QString::fromUtf8(c.glyph);
    for (const auto& t : TabBar::TABS)
        texts << QString::fromUtf8(t.glyph);
    return texts;
}

// A font added to the program has to be listed here too, or characters found only in it are
// reported as uncovered.
const char* const BUNDLED[] = {
    ":/tockwell/fonts/OpenSans-Regular.ttf",         ":/tockwell/fonts/OpenSans-Bold.ttf",
    ":/tockwell/fonts/gelasio-latin-400-normal.ttf", ":/tockwell/fonts/gelasio-latin-700-normal.ttf",
    ":/tockwell/fonts/TockwellSymbols-Regular.ttf",  ":/tockwell/fonts/TockwellSymbols-Bold.ttf",
};

TEST(Glyphs, TheScanFindsEscapesAndRawTextButNoComments) {
    // A doubled backslash puts the escape itself into the scanned text, a single one puts in the
    // character. The sample also has a quote inside a character literal, which must not open a
    // string, and a plain literal, which must be left out.
    const QString src =
        QString::fromUtf8("a(\"\\u2713 done\"); // \u2715 note\n"
                          "/* \u25CE */ b('\"'); c(\"caf\u00e9\", \"plain\", \"\\U0001F600\");");
    EXPECT_EQ(non_ascii_literals(src),
              (QStringList{QString::fromUtf8("\u2713 done"), QString::fromUtf8("caf\u00e9"),
                           QString::fromUtf8("\U0001F600")}));
}

TEST(Glyphs, EveryNonAsciiCharacterIsInABundledFont) {
    ASSERT_TRUE(register_fonts());
    const QStringList texts = program_texts();
    // The tables add their glyphs even when no source was read, so a count no higher than theirs
    // means the scan found nothing.
    if (texts.size() <= static_cast<qsizetype>(CATEGORIES.size() + TabBar::TABS.size()))
        GTEST_SKIP() << "sources not readable here";
    // The full-width plus of "New" and the category glyphs must be among them.
    EXPECT_TRUE(texts.join("").contains(QChar(0xFF0B)));

    // Built from the file bytes and not looked up by name, so no font installed on the machine can
    // answer for a bundled one. The size of 12 has no bearing on which characters are covered.
    std::vector<QRawFont> fonts;
    for (const char* file : BUNDLED) {
        QFile f(QString::fromLatin1(file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        fonts.emplace_back(f.readAll(), 12);
        ASSERT_TRUE(fonts.back().isValid()) << file;
    }
    // Each character is checked once, so a failure names only the first text that holds it. toUcs4
    // joins surrogate pairs, which makes U+1F600 one character here and not two.
    QSet<uint> seen;
    for (const QString& text : texts)
        for (const uint cp : text.toUcs4()) {
            if (cp <= 0x7f || seen.contains(cp))
                continue;
            seen.insert(cp);
            const bool covered = std::any_of(fonts.begin(), fonts.end(),
                                             [cp](const QRawFont& f) { return f.supportsCharacter(cp); });
            EXPECT_TRUE(covered) << "U+" << std::hex << static_cast<unsigned>(cp) << " in \""
                                 << text.toStdString() << "\"";
        }
}

// Qt's own choice of font for each character, in the interface fonts, lands on a
// bundled family and a real glyph.
TEST(Glyphs, TheInterfaceFontsDrawThemWithBundledFamilies) {
    ASSERT_TRUE(register_fonts());
    const QStringList texts = program_texts();
    // The named families themselves count where the system has them (Windows).
    QStringList bundled{"Open Sans", "Gelasio", "Tockwell Symbols"};
    for (const QString& named : {QString(FS), QString(FD)})
        if (QFontDatabase::hasFamily(named))
            bundled << named;
    for (const QFont& font :
         {QFont(FS, 10), QFont(FS, 10, QFont::Bold), QFont(FD, 19), QFont(FD, 12, QFont::Bold)})
        for (const QString& text : texts) {
            // The glyph runs exist only once a line has been laid out, so the begin, create and
            // end calls must come first, in this order.
            QTextLayout layout(text, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            // A text whose characters come from several fonts is split into one or more runs for
            // each, so every run has its family checked.
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QString family = run.rawFont().familyName();
                EXPECT_TRUE(bundled.contains(family, Qt::CaseInsensitive))
                    << "\"" << text.toStdString() << "\" in " << font.family().toStdString() << " drawn with "
                    << family.toStdString();
                // Glyph 0 is what a font draws for a character it lacks, so the right family alone
                // does not prove that the character is shown.
                for (quint32 g : run.glyphIndexes())
                    EXPECT_NE(g, 0u) << "\"" << text.toStdString() << "\" has a missing glyph in "
                                     << family.toStdString();
            }
        }
}

} // namespace
} // namespace tw
