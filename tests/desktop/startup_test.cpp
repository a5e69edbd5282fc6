/*
 * Tests the entry that starts the program at login: a script in the Startup folder on Windows, a
 * desktop file in the autostart folder elsewhere. Tests that touch the disk first point APPDATA or
 * XDG_CONFIG_HOME at a temporary folder, so that finding, writing and removing the entry happens
 * there and not in the user's own profile.
 */
#include "desktop/startup.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

#ifdef _WIN32
// The UTF-16 LE text of a start-up file after its byte-order mark; fails on a bad mark.
std::u16string utf16_after_bom(const std::string& bytes) {
    // These are EXPECT checks because gtest's ASSERT macros return without a value, which a
    // function with a result does not allow.
    EXPECT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(bytes.size() % 2, 0u);
    std::u16string text;
    // The low byte comes first: EB 00 becomes U+00EB. Without the casts to unsigned char, a byte
    // such as EB could widen to a negative number and fill the high bits.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

TEST(Startup, WindowsScriptIsUtf16WithTheQuotedLine) {
    // A plain path, one with an accent and an apostrophe, and a network path with Japanese
    // characters. Inside a VBScript string two quotes stand for one, so the three on each side are
    // the string's own quote and one quote around the path, which keeps a path with blanks
    // together.
    struct Case {
        fs::path exe;
        std::u16string want;
    } cases[] = {
        {L"C:\\Programs\\Tockwell\\Tockwell.exe",
         u"CreateObject(\"WScript.Shell\").Run \"\"\"C:\\Programs\\Tockwell\\Tockwell.exe\"\"\", 0, "
         u"False\r\n"},
        {L"D:\\Zo\u00EB's tools\\Tockwell.exe",
         u"CreateObject(\"WScript.Shell\").Run \"\"\"D:\\Zo\u00EB's tools\\Tockwell.exe\"\"\", 0, False\r\n"},
        {L"\\\\fileserver\\apps\\\u65E5\u672C\\Tockwell.exe",
         u"CreateObject(\"WScript.Shell\").Run \"\"\"\\\\fileserver\\apps\\\u65E5\u672C\\Tockwell.exe\"\"\", "
         u"0, "
         u"False\r\n"},
    };
    for (const auto& c : cases) {
        std::string bytes = startup_entry(c.exe);
        EXPECT_EQ(utf16_after_bom(bytes), c.want);
        // The path comes back from the file exactly.
        std::u16string text = utf16_after_bom(bytes);
        // find stops at the first of the three opening quotes, so 3 more is where the path begins;
        // rfind gives the start of the closing three, where it ends.
        size_t from = text.find(u"\"\"\"") + 3, to = text.rfind(u"\"\"\"");
        EXPECT_EQ(fs::path(text.substr(from, to - from)), c.exe);
    }
}

TEST(Startup, WindowsFileGoesIntoTheStartupFolder) {
    TempDir appdata;
    test::ScopedEnv env("APPDATA", appdata.path().string());
    fs::path want =
        appdata / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup" / "Tockwell.vbs";
    EXPECT_EQ(STARTUP_FILE(), want);
    EXPECT_FALSE(startup_exists());
    fs::path exe = L"C:\\Users\\No\u00EBl\\Tockwell\\Tockwell.exe";
    write_startup(exe);
    EXPECT_TRUE(startup_exists());
    std::string bytes = test::read_file(want);
    EXPECT_EQ(bytes, startup_entry(exe));
    // CR LF in UTF-16, low bytes first. The length of 4 keeps the zero bytes in the expected
    // string.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string("\r\0\n\0", 4));
    // A second write replaces the file.
    write_startup(L"C:\\Other\\Tockwell.exe");
    EXPECT_EQ(test::read_file(want), startup_entry(L"C:\\Other\\Tockwell.exe"));
}
#else
TEST(Startup, AutostartEntryStartsTheExecutable) {
    TempDir config;
    test::ScopedEnv env("XDG_CONFIG_HOME", config.path().string());
    fs::path want = config / "autostart" / "tockwell.desktop";
    EXPECT_EQ(STARTUP_FILE(), want);
    EXPECT_FALSE(startup_exists());
    write_startup("/opt/Zo\u00EB's \"tools\"/tockwell");
    EXPECT_TRUE(startup_exists());
    std::string text = test::read_file(want);
    // Searching backwards from position 0 can only match at the very start, so the group header
    // has to be the first line.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // The path stands in quotes because of its blank, and the quotes within it are escaped with a
    // backslash; the apostrophe and the accent stay as they are.
    EXPECT_NE(text.find("\nExec=\"/opt/Zo\u00EB's \\\"tools\\\"/tockwell\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=tockwell\n"), std::string::npos);
}
#endif

TEST(Startup, RemovingTheEntry) {
    TempDir base;
#ifdef _WIN32
    test::ScopedEnv env("APPDATA", base.path().string());
#else
    test::ScopedEnv env("XDG_CONFIG_HOME", base.path().string());
#endif
    remove_startup(); // none there: nothing to do
    write_startup("tockwell");
    ASSERT_TRUE(startup_exists());
    remove_startup();
    EXPECT_FALSE(startup_exists());
    // An entry that cannot go (here a folder with something in it) says why.
    fs::create_directories(STARTUP_FILE() / "inside");
    EXPECT_ANY_THROW(remove_startup());
}

TEST(Startup, AFolderThatCannotBeMadeRaises) {
    TempDir base;
    // A plain file sits where the variable names a folder, so nothing can be created beneath it on
    // either platform.
    test::write_file(base / "blocked", "a file where a folder should be");
#ifdef _WIN32
    test::ScopedEnv env("APPDATA", (base / "blocked").string());
#else
    test::ScopedEnv env("XDG_CONFIG_HOME", (base / "blocked").string());
#endif
    EXPECT_ANY_THROW(write_startup("tockwell"));
    // Looking for an entry below a path that runs through a file answers no and does not throw.
    EXPECT_FALSE(startup_exists());
}

} // namespace
} // namespace tw
