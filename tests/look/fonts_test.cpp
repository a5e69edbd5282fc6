/*
 * Registers the fonts, then asks Qt which family a request for FS or FD really resolves to.
 */
#include "look/fonts.h"
#include "look/palette.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace tw {
namespace {

TEST(Fonts, BundledFamiliesStandInForTheMissingOnes) {
    ASSERT_TRUE(register_fonts());
    EXPECT_TRUE(register_fonts()); // once is enough, again is harmless
    const QStringList installed = QFontDatabase::families();
    // An installed FS or FD wins over its substitute, so the substitute is expected only where the
    // name is absent.
    if (!installed.contains(FS)) {
        EXPECT_EQ(QFontInfo(QFont(FS, 10)).family(), "Open Sans");
    }
    if (!installed.contains(FD)) {
        EXPECT_EQ(QFontInfo(QFont(FD, 10)).family(), "Gelasio");
        EXPECT_TRUE(QFontInfo(QFont(FD, 10, QFont::Bold)).bold());
    }
}

} // namespace
} // namespace tw
