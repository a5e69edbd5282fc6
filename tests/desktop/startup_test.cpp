/*
 * Exercises the start-at-login entry inside temporary folders. Each test first points APPDATA or
 * XDG_CONFIG_HOME at a folder of its own, and the startup functions called afterwards build their
 * paths from that variable. On Windows the entry is a shortcut read back from disk, and a script
 * in the old format may be turned into one; elsewhere it is a desktop entry whose text is checked.
 * The last two tests run on both and cover removal and failure.
 */
#include "desktop/startup.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

#ifdef _WIN32
// Spelled out by hand and not taken from the code under test, so a wrong folder in STARTUP_FILE or
// LEGACY_STARTUP_SCRIPT shows up.
fs::path startup_dir(const TempDir& appdata) {
    return appdata / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
}

// The script earlier versions wrote: UTF-16 LE with a byte-order mark.
std::string old_script(const std::u16string& exe) {
    // In VBScript a doubled quote inside a string is one literal quote. The three quotes on either
    // side of the path therefore end up as a string that holds the path in quotes, which keeps a
    // path with spaces in one piece.
    std::u16string line = u"CreateObject(\"WScript.Shell\").Run \"\"\"" + exe + u"\"\"\", 0, False\r\n";
    std::string out = "\xFF\xFE";
    for (char16_t c : line) {
        // Low byte first: the letter C, U+0043, becomes the bytes 43 00.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

TEST(Startup, WindowsShortcutStartsTheExecutableInItsFolder) {
    TempDir appdata, install;
    test::ScopedEnv env("APPDATA", appdata.path().string());
    EXPECT_EQ(STARTUP_FILE(), startup_dir(appdata) / "Tockwell.lnk");
    EXPECT_FALSE(startup_exists());
    // Letters of the ANSI code page only: Wine keeps a shortcut's target in that code
    // page (Windows keeps the whole name in the shortcut's item list).
    for (fs::path exe : {install.path() / L"No\u00EBl" / "Tockwell.exe",
                         install.path() / L"Zo\u00EB's tools" / "Tockwell.exe"}) {
        fs::create_directories(exe.parent_path());
        test::write_file(exe, "MZ");
        write_startup(exe); // a second write replaces the first
        EXPECT_TRUE(startup_exists());
        auto link = platform::read_shortcut(STARTUP_FILE());
        ASSERT_TRUE(link);
        EXPECT_EQ(link->target, exe);
        EXPECT_EQ(link->working_dir, exe.parent_path());
    }
}

TEST(Startup, WindowsScriptOfAnEarlierVersionIsReplacedOnce) {
    TempDir appdata, install;
    test::ScopedEnv env("APPDATA", appdata.path().string());
    // The two paths differ so that the target read back tells which one the migration used.
    const fs::path exe = install / "Tockwell.exe", running = L"C:\\Elsewhere\\Tockwell.exe";
    // The script's target has to exist for its path to be kept; the end of this test shows what
    // happens when it does not.
    test::write_file(exe, "MZ");
    fs::create_directories(startup_dir(appdata));
    const fs::path script = LEGACY_STARTUP_SCRIPT();
    EXPECT_EQ(script, startup_dir(appdata) / "Tockwell.vbs");
    test::write_file(script, old_script(exe.u16string()));

    EXPECT_TRUE(migrate_startup(running));
    EXPECT_FALSE(fs::exists(script));
    auto link = platform::read_shortcut(STARTUP_FILE());
    ASSERT_TRUE(link);
    EXPECT_EQ(link->target, exe);           // the copy the user registered, still there
    EXPECT_FALSE(migrate_startup(running)); // once

    // A script whose program is gone starts the running copy instead.
    fs::remove(STARTUP_FILE());
    // The shortcut was just removed, so the link read below can only come from this second
    // migration.
    test::write_file(script, old_script(u"C:\\Gone\\Tockwell.exe"));
    EXPECT_TRUE(migrate_startup(running));
    EXPECT_EQ(platform::read_shortcut(STARTUP_FILE())->target, running);
}

TEST(Startup, WindowsScriptsNotOursAreLeftAlone) {
    TempDir appdata;
    test::ScopedEnv env("APPDATA", appdata.path().string());
    fs::create_directories(startup_dir(appdata));
    // Besides an unrelated script these are near misses: a known script with text appended, one
    // whose path closes its quotes to add a second program, a lone byte-order mark, and bytes that
    // are not valid UTF-8. A script must match as a whole to be taken over or removed.
    const std::string foreign[] = {
        "WScript.Echo \"hello\"\r\n",
        old_script(u"C:\\A\\Tockwell.exe") + "more",
        old_script(u"C:\\A\\Tockwell.exe\"\" & \"\"C:\\B\\evil.exe"),
        std::string("\xFF\xFE", 2),
        "\xC3\x28",
    };
    for (const auto& bytes : foreign) {
        test::write_file(LEGACY_STARTUP_SCRIPT(), bytes);
        EXPECT_FALSE(migrate_startup(L"C:\\Tockwell.exe"));
        EXPECT_EQ(test::read_file(LEGACY_STARTUP_SCRIPT()), bytes);
        EXPECT_FALSE(startup_exists());
        remove_startup(); // the switch off leaves a foreign script too
        EXPECT_TRUE(fs::exists(LEGACY_STARTUP_SCRIPT()));
    }
    // The oldest versions wrote UTF-8.
    EXPECT_EQ(legacy_script_target(
                  "CreateObject(\"WScript.Shell\").Run \"\"\"C:\\T\\Tockwell.exe\"\"\", 0, False\r\n"),
              fs::path(L"C:\\T\\Tockwell.exe"));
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
    // Searching backwards from position 0 can match at the very start alone, so this is a prefix
    // test.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    // The path stands in double quotes and its own quotes get a backslash, while the space, the
    // apostrophe and the UTF-8 letter stay as they are.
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
    // No such program is ever created here: writing the entry does not require its target to
    // exist.
    write_startup(base / "tockwell");
    ASSERT_TRUE(startup_exists());
    remove_startup();
    EXPECT_FALSE(startup_exists());
    // An entry that cannot go (here a folder with something in it) says why.
    fs::create_directories(STARTUP_FILE() / "inside");
    EXPECT_ANY_THROW(remove_startup());
}

TEST(Startup, AFolderThatCannotBeMadeRaises) {
    TempDir base;
    // A regular file takes the place of the base folder, so no folder can be created below it on
    // either system.
    test::write_file(base / "blocked", "a file where a folder should be");
#ifdef _WIN32
    test::ScopedEnv env("APPDATA", (base / "blocked").string());
#else
    test::ScopedEnv env("XDG_CONFIG_HOME", (base / "blocked").string());
#endif
    EXPECT_ANY_THROW(write_startup(base / "tockwell"));
    // Asking must answer false and not throw, even though a parent of the entry's path is a
    // regular file.
    EXPECT_FALSE(startup_exists());
}

} // namespace
} // namespace tw
