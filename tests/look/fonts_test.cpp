#include "look/fonts.h"
#include "look/palette.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QResource>
#include <QStringList>

namespace tw {
namespace {

TEST(Fonts, BundledFamiliesStandInForTheMissingOnes) {
    ASSERT_TRUE(register_fonts());
    EXPECT_TRUE(register_fonts());                      // once is enough, again is harmless
    { const std::jthread warm = warm_font_database(); } // as at start: filled on another thread
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(FS)) {
        EXPECT_EQ(QFontInfo(QFont(FS, 10)).family(), "Open Sans");
    }
    if (!installed.contains(FD)) {
        EXPECT_EQ(QFontInfo(QFont(FD, 10)).family(), "Gelasio");
        EXPECT_TRUE(QFontInfo(QFont(FD, 10, QFont::Bold)).bold());
    }
}

// Registered where the program holds them: a compressed file would be copied out.
TEST(Fonts, BundledFilesAreStoredAsTheyAre) {
    for (const char* file :
         {"OpenSans-Regular.ttf", "OpenSans-Bold.ttf", "gelasio-latin-400-normal.ttf",
          "gelasio-latin-700-normal.ttf", "TockwellSymbols-Regular.ttf", "TockwellSymbols-Bold.ttf"}) {
        const QResource r(QString(":/tockwell/fonts/") + file);
        ASSERT_TRUE(r.isValid()) << file;
        EXPECT_EQ(r.compressionAlgorithm(), QResource::NoCompression) << file;
    }
}

} // namespace
} // namespace tw
