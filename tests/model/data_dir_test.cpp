/*
 * Checks which folder the program keeps its data in: TockwellData beside the program when it can
 * be used, otherwise the roaming folder. The choice tests hand _pick_data_dir temporary folders
 * for both places and then look at what it created or copied. The last test sets environment
 * variables and asks roaming_dir for the path it derives from them.
 */
#include "model/data_dir.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(DataDir, WritableProgramFolderGetsPortableFolderAndOneCopyOfRoamingData) {
    TempDir prog, roam;
    test::write_file(roam / "data.json", "{\"alarms\": []}");
    // Dating the source five hours back makes the later comparison with t meaningful: a copy
    // stamped with the current time would fail it.
    auto t = fs::last_write_time(roam / "data.json") - std::chrono::hours(5);
    fs::last_write_time(roam / "data.json", t);
    auto dir = _pick_data_dir(prog.path(), roam.path(), true);
    EXPECT_EQ(dir, prog / "TockwellData");
    EXPECT_FALSE(fs::exists(dir / ".write-test"));
    EXPECT_EQ(test::read_file(dir / "data.json"), "{\"alarms\": []}");
    EXPECT_EQ(fs::last_write_time(dir / "data.json"), t);
    // Not consulted again: the portable copy wins from now on.
    test::write_file(roam / "data.json", "{\"changed\": 1}");
    _pick_data_dir(prog.path(), roam.path(), true);
    EXPECT_EQ(test::read_file(dir / "data.json"), "{\"alarms\": []}");
    EXPECT_EQ(test::read_file(roam / "data.json"), "{\"changed\": 1}");
}

TEST(DataDir, ReadOnlyProgramFolderUsesRoaming) {
#ifdef _WIN32
    GTEST_SKIP() << "read-only folders behave differently";
#else
    // Root passes permission checks, so the folder below would count as writable and the portable
    // one would be chosen.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes through read-only folders";
#endif
    TempDir prog, roam;
    fs::permissions(prog.path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(_pick_data_dir(prog.path(), roam / "Tockwell", true), roam / "Tockwell");
    EXPECT_FALSE(fs::exists(prog / "TockwellData"));
}

TEST(DataDir, ProgramFolderThatIsAFileUsesRoaming) {
    TempDir prog, roam;
    // The name is taken by a plain file, so no folder can be made there although prog itself is
    // writable.
    test::write_file(prog / "TockwellData", "not a folder");
    EXPECT_EQ(_pick_data_dir(prog.path(), roam / "Tockwell", true), roam / "Tockwell");
}

TEST(DataDir, WithoutCreateOnlyAnExistingPortableFolderCounts) {
    TempDir prog, roam;
    // With false as the last argument the call may look but not create, so the answer changes once
    // the folder exists.
    EXPECT_EQ(_pick_data_dir(prog.path(), roam / "Tockwell", false), roam / "Tockwell");
    EXPECT_FALSE(fs::exists(prog / "TockwellData"));
    fs::create_directory(prog / "TockwellData");
    EXPECT_EQ(_pick_data_dir(prog.path(), roam / "Tockwell", false), prog / "TockwellData");
}

TEST(DataDir, RoamingFolderFollowsEnvironment) {
    test::ScopedEnv appdata("APPDATA", "/x/appdata");
    EXPECT_EQ(roaming_dir(), fs::path("/x/appdata") / "Tockwell");
#ifndef _WIN32
    // Clearing the variable tested before moves the lookup one step on: APPDATA, then
    // XDG_DATA_HOME, then .local/share under HOME.
    test::ScopedEnv none("APPDATA", std::nullopt);
    test::ScopedEnv xdg("XDG_DATA_HOME", "/x/xdg");
    EXPECT_EQ(roaming_dir(), fs::path("/x/xdg/Tockwell"));
    test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt);
    test::ScopedEnv home("HOME", "/x/home");
    EXPECT_EQ(roaming_dir(), fs::path("/x/home/.local/share/Tockwell"));
#endif
}

} // namespace
} // namespace tw
