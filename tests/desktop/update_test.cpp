/*
 * Tests the self-update: reading version numbers and version.txt, wording the reports, refusing an
 * install, swapping the files and clearing up afterwards. check_update and apply_update throw
 * UpdateError, while check_for_updates and install_update turn the same failures into an
 * UpdateReport with a text and a tone. Installs run against a made-up installation in a temporary
 * folder, fed from another folder or a loopback web server. No test has a signed download to
 * offer, so the file moves are tested by calling swap_in_new on a prepared ".new" file. The last
 * tests tell packaged runs from development runs and, outside Windows, start a detached program.
 */
#include "desktop/update.h"
#include "feed/loopback_server.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <set>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::HttpReply;
using test::LoopbackServer;
using test::TempDir;

RemoteOptions quick() {
    RemoteOptions o;
    o.timeout = std::chrono::milliseconds{1000};
    return o;
}

// Bare names, one level deep, with a folder counting as one entry. Comparing whole sets catches a
// file left behind, such as a stray ".new", as well as one that has gone missing.
std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(VersionTuple, ReadsThreeWholeNumbers) {
    // A part counts only when all of it is a whole number, with blanks around it and a sign
    // allowed. Anything else becomes 0, as do missing parts, so "2.1.1b" gives 2, 1, 0 and not 2,
    // 1, 1. Parts after the third are dropped, and a number too large for the type stops at
    // LLONG_MAX.
    struct Case {
        const char* text;
        VersionTuple want;
    } cases[] = {
        {"2.1.0", {2, 1, 0}},
        {"2.1", {2, 1, 0}},
        {"2.1.0.9", {2, 1, 0}},
        {"2.10", {2, 10, 0}},
        {"v2.2", {0, 2, 0}},
        {"", {0, 0, 0}},
        {"  3 ", {3, 0, 0}},
        {" 2 . +3 .x", {2, 3, 0}},
        {"-1.2", {-1, 2, 0}},
        {"1..2", {1, 0, 2}},
        {"2.1.0-beta", {2, 1, 0}},
        {"2.1.1b", {2, 1, 0}},
        {"\xEF\xBB\xBF"
         "2.2",
         {0, 2, 0}},
        {"99999999999999999999999.1", {LLONG_MAX, 1, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_version_tuple(c.text), c.want) << '"' << c.text << '"';
    // As text "2.10" would sort before "2.9"; as numbers 10 is above 9.
    EXPECT_GT(_version_tuple("2.10"), _version_tuple("2.9"));
    // The fourth part is dropped, so both sides read 2, 1, 0 and neither is newer.
    EXPECT_FALSE(_version_tuple("2.1.0.9") > _version_tuple("2.1.0"));
}

TEST(CheckUpdate, VersionFileCasesFromAFolder) {
    // The first line that is not blank is the version, the next such line is the note, and the
    // rest is ignored. LF, CR LF and CR alone all end a line, and blanks around the text are
    // trimmed. Without a version the remote is "0", which is not newer than 2.1.0. A byte-order
    // mark is removed before the number is read, which _version_tuple does not do itself. In the
    // note, the stray E9 and the cut-off F0 9F each turn into one replacement character.
    struct Case {
        const char* name;
        std::string bytes;
        const char* local;
        bool newer;
        const char* remote;
        const char* note;
    } cases[] = {
        {"newer with its note", "2.2.0\nFaster start\n", "2.1.0", true, "2.2.0", "Faster start"},
        {"two parts", "2.1\n", "2.1.0", false, "2.1", ""},
        {"four parts", "2.1.0.9\nPatch", "2.1.0", false, "2.1.0.9", "Patch"},
        {"numbers, not text", "2.10", "2.9", true, "2.10", ""},
        {"a letter in front", "v2.2\n", "2.1.0", false, "v2.2", ""},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "2.2.0\r\nSaved by Notepad\r\n",
         "2.1.0", true, "2.2.0", "Saved by Notepad"},
        {"empty", "", "2.1.0", false, "0", ""},
        {"blank lines only", "  \n\t\r\n\n", "2.1.0", false, "0", ""},
        {"blank lines before", "\n\n   \n  2.2.0  \n\n  Note two \nignored", "2.1.0", true, "2.2.0",
         "Note two"},
        {"CR LF", "2.2.0\r\nFix\r\n", "2.1.0", true, "2.2.0", "Fix"},
        {"CR only", "2.2.0\rOld Mac\r", "2.1.0", true, "2.2.0", "Old Mac"},
        {"bad UTF-8 in the note", "2.2.0\nCaf\xE9 au lait\xF0\x9F", "2.1.0", true, "2.2.0",
         "Caf\xEF\xBF\xBD au lait\xEF\xBF\xBD"},
        {"same version", "2.1.0", "2.1.0", false, "2.1.0", ""},
    };
    for (const auto& c : cases) {
        TempDir share;
        test::write_file(share / "version.txt", c.bytes);
        // The local version is passed in, so the cases do not depend on the program's own number.
        UpdateCheck got = check_update(share.path().string(), {}, c.local);
        EXPECT_EQ(got.available, c.newer) << c.name;
        EXPECT_EQ(got.remote, c.remote) << c.name;
        EXPECT_EQ(got.note, c.note) << c.name;
    }
}

TEST(CheckUpdate, AFolderThatIsMissingOrEmptyRaises) {
    TempDir share;
    // A missing folder and an existing one without version.txt have to fail alike, with a message
    // that begins "Cannot read" and names the file.
    for (fs::path source : {share / "nowhere", share.path()}) {
        try {
            check_update(source.string());
            ADD_FAILURE() << "no failure for " << source;
        } catch (const UpdateError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("version.txt"), std::string::npos) << m;
            EXPECT_EQ(m.rfind("Cannot read", 0), 0u) << m;
        }
    }
}

TEST(CheckUpdate, AHugeVersionFileIsRefusedUnread) {
    TempDir share;
    { std::ofstream(share / "version.txt") << "9.9.9\n"; }
    // Grown to 100 MiB behind a valid first line, so the size alone is the reason to refuse it.
    // The stream above was closed at the end of its statement, so its text is on disk before the
    // resize.
    fs::resize_file(share / "version.txt", size_t{100} << 20); // sparse: no disk used
    try {
        check_update(share.path().string());
        ADD_FAILURE() << "a 100 MB version.txt was read";
    } catch (const UpdateError& e) {
        EXPECT_NE(std::string(e.what()).find("is larger than 1 MiB"), std::string::npos) << e.what();
    }

    // The same 1 MiB limit for a web answer: the body starts with a valid version but runs past 2
    // MiB.
    LoopbackServer server([](const test::SeenRequest&) {
        return HttpReply{200, "OK", {}, "9.9.9\n" + std::string(size_t{2} << 20, 'x')};
    });
    try {
        check_update(server.url("/"));
        ADD_FAILURE() << "a 2 MiB version.txt was read";
    } catch (const UpdateError& e) {
        EXPECT_EQ(std::string(e.what()), "The server sent more than 1 MiB.");
    }
}

TEST(Source, SchemeDecidesWebOrFolder) {
    struct Case {
        const char* source;
        bool web;
    } cases[] = {
        {"http://updates.example/tockwell", true},
        {"https://updates.example/tockwell", true},
        {"HTTPS://UPDATES.EXAMPLE/tockwell", true},
        {"Http://updates.example", true},
        {"\\\\fileserver\\apps\\Tockwell", false},
        {"Z:\\Apps\\Tockwell", false},
        {"/mnt/share/tockwell", false},
        {"ftp://updates.example", false},
        {"https:/updates.example", false},
        {"webcal://updates.example", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(is_web_source(c.source), c.web) << c.source;

    // However many slashes end the base, exactly one stands before the file name.
    for (const char* base : {"http://h/apps", "http://h/apps/", "http://h/apps///"})
        EXPECT_EQ(remote_address(base, "version.txt"), "http://h/apps/version.txt") << base;
    // The blank in the file name is percent-encoded.
    EXPECT_EQ(remote_address("http://h", "My Tockwell.exe"), "http://h/My%20Tockwell.exe");
}

TEST(CheckUpdate, FromALoopbackWebServer) {
    LoopbackServer server([](const test::SeenRequest& r) {
        if (r.path == "/apps/version.txt")
            return HttpReply{200, "OK", {}, "2.2.0\r\nFaster start\r\n"};
        return HttpReply{404, "Not Found", {}, "<html>missing</html>"};
    });
    std::string base = server.url("/apps");
    // Only the four letters of the scheme are replaced, so the request still reaches the same
    // server and path.
    std::string upper = "HTTP" + base.substr(4);
    for (const std::string& source : {base, base + "/", upper}) {
        UpdateCheck got = check_update(source, quick(), "2.1.0");
        EXPECT_TRUE(got.available) << source;
        EXPECT_EQ(got.remote, "2.2.0");
        EXPECT_EQ(got.note, "Faster start");
    }
    auto seen = server.requests();
    // One request for each of the three sources: none is asked twice, and the slash at the end
    // does not show up doubled in the path.
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& r : seen) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/apps/version.txt");
    }

    // This call does not throw: the error for the 404 becomes a Failed report, with its message
    // after a fixed opening.
    UpdateReport report = check_for_updates(server.url("/elsewhere"), quick(), "2.1.0");
    EXPECT_EQ(report.kind, UpdateReport::Kind::Failed);
    EXPECT_EQ(report.text, "Could not reach the source: HTTP Error 404: Not Found");
    EXPECT_EQ(report.tone, UpdateTone::Red);
}

TEST(CheckUpdate, AServerThatNeverAnswersTimesOut) {
    LoopbackServer server([](const test::SeenRequest&) {
        HttpReply r;
        r.hang = true;
        return r;
    });
    RemoteOptions shortened;
    // Shortened so that the test is over quickly; the wait has to end in an UpdateError of its own
    // accord.
    shortened.timeout = std::chrono::milliseconds{300};
    try {
        check_update(server.url("/apps"), shortened);
        ADD_FAILURE() << "no failure";
    } catch (const UpdateError& e) {
        EXPECT_STREQ(e.what(), "The connection timed out.");
    }
}

TEST(CheckUpdate, ReportsForTheSettingsPage) {
    TempDir share;
    // An empty source is reported as a setting still to be made and is not tried as a folder,
    // although is_web_source would class it as one.
    UpdateReport none = check_for_updates("", {}, "2.1.0");
    EXPECT_EQ(none.kind, UpdateReport::Kind::NoSource);
    EXPECT_EQ(none.text, "Set an update folder or link first.");
    EXPECT_EQ(none.tone, UpdateTone::Orange);

    test::write_file(share / "version.txt", "2.1.0\n");
    UpdateReport same = check_for_updates(share.path().string(), {}, "2.1.0");
    EXPECT_EQ(same.kind, UpdateReport::Kind::UpToDate);
    EXPECT_EQ(same.text, "You are up to date  (v2.1.0).");
    EXPECT_EQ(same.tone, UpdateTone::Green);

    test::write_file(share / "version.txt", "2.3.1\nFaster start\n");
    UpdateReport newer = check_for_updates(share.path().string(), {}, "2.1.0");
    EXPECT_EQ(newer.kind, UpdateReport::Kind::Available);
    EXPECT_EQ(newer.remote, "2.3.1");
    EXPECT_EQ(update_question(newer), "Version 2.3.1 is available.\n\nFaster start\n\nInstall it now?");
    UpdateReport later = update_declined(newer.remote);
    EXPECT_EQ(later.text, "Version 2.3.1 is waiting.");
    EXPECT_EQ(later.tone, UpdateTone::Orange);
}

// An installation in a folder of its own: "Tockwell.exe" and what the tests add.
struct Install {
    TempDir dir;
    // Declared after dir, whose path it needs, and before the constructor body writes the file.
    fs::path exe = dir / "Tockwell.exe";
    // Filled with 'o' where the downloads are filled with 'n', so a comparison of contents tells
    // which of the two is in place.
    std::string old_bytes = std::string(120'000, 'o');
    Install() { test::write_file(exe, old_bytes); }
    // Describes a packaged program that may install, whatever the platform, so that the later
    // checks can be reached outside Windows too. A test then switches off the one property whose
    // refusal it wants to see.
    UpdateTarget target(bool can_install = true) const {
        UpdateTarget t;
        t.exe = exe;
        t.packaged = true;
        t.can_install = can_install;
        t.remote = quick();
        return t;
    }
};

// Runs an install that must fail and returns its message. Only UpdateError is caught here. If the
// install goes through, the failure is recorded and an empty text returned, so the caller's own
// comparison still runs.
std::string refusal(const std::string& source, const UpdateTarget& target) {
    try {
        apply_update(source, target);
    } catch (const UpdateError& e) {
        return e.what();
    }
    ADD_FAILURE() << "the install was not refused";
    return {};
}

TEST(ApplyUpdate, RefusalsBeforeAnythingIsDownloaded) {
    // The offered file is above the minimum size, so a download would not fail for being too
    // small.
    LoopbackServer server([](const test::SeenRequest&) {
        return HttpReply{200, "OK", {}, std::string(200'000, 'n')};
    });
    {
        Install in;
        EXPECT_EQ(refusal(server.url("/apps"), in.target(false)), NOT_HERE_TEXT);
        EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});
    }
    {
        Install in;
        UpdateTarget t = in.target();
        t.packaged = false;
        EXPECT_EQ(refusal(server.url("/apps"), t), "Updates only apply to the packaged .exe.");
    }
    {
        Install in;
        // An "_internal" folder beside the executable is what marks a folder build.
        fs::create_directory(in.dir / "_internal");
        EXPECT_EQ(refusal(server.url("/apps"), in.target()),
                  "This is the folder build - copy the new folder from the share over this one instead.");
        EXPECT_EQ(listing(in.dir.path()), (std::set<std::string>{"Tockwell.exe", "_internal"}));
        EXPECT_EQ(test::read_file(in.exe), in.old_bytes);
    }
    // None of the three refusals asked the server for anything: each was decided from the target
    // alone.
    EXPECT_TRUE(server.requests().empty());
}

#ifndef _WIN32
TEST(ApplyUpdate, OnLinuxInstallingIsRefusedAndNothingIsTouched) {
    UpdateTarget running = running_program();
    EXPECT_FALSE(running.can_install);
    Install in;
    TempDir share;
    test::write_file(share / "Tockwell.exe", std::string(200'000, 'n'));
    UpdateTarget t = in.target();
    // Takes the answer of the real program in place of the helper's yes, so the refusal is the one
    // a user on this platform gets.
    t.can_install = running.can_install;
    UpdateReport r = install_update(share.path().string(), t);
    EXPECT_EQ(r.kind, UpdateReport::Kind::Failed);
    EXPECT_EQ(r.text, std::string("Update failed: ") + NOT_HERE_TEXT);
    EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});
    EXPECT_EQ(test::read_file(in.exe), in.old_bytes);
    // The source folder is left as it was too.
    EXPECT_EQ(listing(share.path()), std::set<std::string>{"Tockwell.exe"});
}
#endif

TEST(ApplyUpdate, DownloadSizeLimits) {
    // The server's handler holds body by reference, so assigning it decides what the next download
    // contains. Change it only between requests.
    std::string body;
    LoopbackServer server([&](const test::SeenRequest& r) {
        if (r.path == "/apps/Tockwell.exe")
            return HttpReply{200, "OK", {}, body};
        return HttpReply{404, "Not Found", {}, ""};
    });
    Install in;

    // One byte short of the smallest size accepted.
    body.assign(99'999, 'n');
    EXPECT_EQ(refusal(server.url("/apps"), in.target()), "The downloaded file looks wrong (too small).");
    EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});

    // Exactly 100000 bytes passes the size test; an unsigned file then fails the
    // signature test, and ".new" goes again.
    body.assign(100'000, 'n');
    std::string m = refusal(server.url("/apps/"), in.target());
    EXPECT_EQ(m.rfind("The downloaded file was refused:", 0), 0u) << m;
    EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});
    EXPECT_EQ(test::read_file(in.exe), in.old_bytes);

    // 200000 bytes pass the minimum but exceed the 150000 allowed here. The download is given up
    // and no part of it stays in the folder.
    UpdateTarget capped = in.target();
    capped.remote.max_bytes = 150'000;
    body.assign(200'000, 'n');
    EXPECT_EQ(refusal(server.url("/apps"), capped), "The server sent more than 150000 bytes.");
    EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});

    // There is no program under this path, so the server answers 404; install_update reports the
    // failure as text where apply_update would throw.
    UpdateReport r = install_update(server.url("/missing"), in.target());
    EXPECT_EQ(r.text, "Update failed: HTTP Error 404: Not Found");
    EXPECT_EQ(r.tone, UpdateTone::Red);
}

TEST(ApplyUpdate, AFolderSourceCapsTheFileToo) {
    Install in;
    TempDir share;
    test::write_file(share / "Tockwell.exe", std::string(200'000, 'n'));
    UpdateTarget capped = in.target();
    capped.remote.max_bytes = 150'000;
    // A file from a folder meets the same cap as a web download, with a message of its own, and no
    // ".new" is left behind.
    std::string m = refusal(share.path().string(), capped);
    EXPECT_NE(m.find("is larger than 150000 bytes"), std::string::npos) << m;
    EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});
}

TEST(SwapInNew, MovesTheRunningFileAsideAndTheNewOneIn) {
    Install in;
    // swap_in_new expects the finished download beside the executable, under the same name with
    // ".new" added. It moves the executable to ".old" first, then ".new" into its place.
    test::write_file(in.dir / "Tockwell.exe.new", "new");
    swap_in_new(in.exe);
    EXPECT_EQ(test::read_file(in.exe), "new");
    EXPECT_EQ(test::read_file(in.dir / "Tockwell.exe.old"), in.old_bytes);
    EXPECT_EQ(listing(in.dir.path()), (std::set<std::string>{"Tockwell.exe", "Tockwell.exe.old"}));
}

TEST(SwapInNew, ALeftOverOldFileStopsTheFirstMove) {
    Install in;
    test::write_file(in.dir / "Tockwell.exe.new", "new");
    test::write_file(in.dir / "Tockwell.exe.old", "stuck");
    // The first move must not overwrite an ".old" that is already there. It fails before the
    // executable has moved, so the program stays usable under its own name.
    EXPECT_THROW(swap_in_new(in.exe), UpdateError);
    EXPECT_EQ(test::read_file(in.exe), in.old_bytes);
    EXPECT_EQ(test::read_file(in.dir / "Tockwell.exe.old"), "stuck");
}

TEST(SwapInNew, AFailedSecondMovePutsTheExecutableBack) {
    Install in;
#ifdef _WIN32
    // Something (a virus scanner, say) holds the download open without sharing delete.
    test::write_file(in.dir / "Tockwell.exe.new", "new");
    // Reading is shared, but renaming a file needs delete access, which this handle denies while
    // it is open. Moving the executable aside therefore works and moving the download in fails.
    HANDLE held = CreateFileW((in.dir / "Tockwell.exe.new").wstring().c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
#endif
    // Elsewhere: the download vanished between the steps.
    EXPECT_THROW(swap_in_new(in.exe), UpdateError);
#ifdef _WIN32
    CloseHandle(held);
    // The download stays where it was, and no ".old" remains because the executable has gone back
    // to its own name.
    EXPECT_EQ(listing(in.dir.path()), (std::set<std::string>{"Tockwell.exe", "Tockwell.exe.new"}));
#else
    // No ".new" was written on this platform, so the second move had nothing to move; the
    // executable is back and ".old" is gone.
    EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});
#endif
    EXPECT_EQ(test::read_file(in.exe), in.old_bytes);
}

TEST(CleanupOldUpdate, OnlyAPackagedRunRemovesTheOldFile) {
    Install in;
    test::write_file(in.dir / "Tockwell.exe.old", "previous");
    UpdateTarget dev = in.target();
    dev.packaged = false;
    // True does not mean that a file was removed. A development run gets it with the old file
    // untouched, and so does a packaged run that finds nothing to remove.
    EXPECT_TRUE(cleanup_old_update(dev));
    EXPECT_TRUE(fs::exists(in.dir / "Tockwell.exe.old"));
    EXPECT_TRUE(cleanup_old_update(in.target()));
    EXPECT_FALSE(fs::exists(in.dir / "Tockwell.exe.old"));
    EXPECT_TRUE(cleanup_old_update(in.target())); // nothing there: no failure
}

TEST(CleanupOldUpdate, SaysSoWhenTheOldFileStays) {
    Install in;
    // A file still held by the previous copy cannot be removed; a non-empty folder
    // under that name cannot either.
    fs::create_directories(in.dir / "Tockwell.exe.old" / "held");
    EXPECT_FALSE(cleanup_old_update(in.target()));
    // Once it is empty, the folder can be removed like a file, so the same call now succeeds.
    fs::remove(in.dir / "Tockwell.exe.old" / "held");
    EXPECT_TRUE(cleanup_old_update(in.target()));
    EXPECT_FALSE(fs::exists(in.dir / "Tockwell.exe.old"));
}

TEST(RunningPackaged, ABuildFolderIsADevelopmentRun) {
    TempDir dir;
    fs::create_directories(dir / "build" / "tests" / "desktop");
    // CMakeCache.txt marks a build folder, and it counts from further down as well: desktop_tests
    // lies two folders below it. The executables themselves need not exist.
    test::write_file(dir / "build" / "CMakeCache.txt", "");
    EXPECT_FALSE(running_packaged(dir / "build" / "tockwell"));
    EXPECT_FALSE(running_packaged(dir / "build" / "tests" / "desktop" / "desktop_tests"));
    // The build folder beside this path does not matter; only the folders that contain the
    // executable count.
    EXPECT_TRUE(running_packaged(dir / "Tockwell.exe"));
    // An unknown path is treated as a development run, so it does not count as something to
    // update.
    EXPECT_FALSE(running_packaged({}));
    // These tests run from the build folder.
    EXPECT_FALSE(running_program().packaged);
}

#ifndef _WIN32
TEST(StartDetached, RunsWithoutArgumentsOrOurHandles) {
    TempDir dir;
    fs::path script = dir / "program";
    fs::path marker = dir / "ran";
    // The script writes its number of arguments, then its open descriptors one to a line, into a
    // ".tmp" file and renames that at the end. Once the marker exists its contents are therefore
    // complete, and the wait below cannot read half a file.
    test::write_file(script, "#!/bin/sh\necho \"$#\" > '" + marker.string() + ".tmp'\nls /proc/$$/fd >> '" +
                                 marker.string() + ".tmp'\nmv '" + marker.string() + ".tmp' '" +
                                 marker.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);
    // A descriptor like this passes through a plain fork and exec, so it would turn up in the
    // script's list unless start_detached keeps it back.
    int leaked = ::dup(2); // not close-on-exec
    ASSERT_GE(leaked, 0);
    EXPECT_EQ(platform::start_detached(script), "");
    // At most 200 times 25 ms, 5 s in all, for the script to run and rename its file.
    for (int i = 0; i < 200 && !fs::exists(marker); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ::close(leaked);
    std::string ran = test::read_file(marker);
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran.substr(0, 2), "0\n") << ran;
    // The line breaks on both sides match the number as a whole line, so a 3 is not found inside
    // 13.
    EXPECT_EQ(ran.find("\n" + std::to_string(leaked) + "\n"), std::string::npos) << ran;

    // A program that cannot be started is reported to the caller as a text that is not empty.
    EXPECT_NE(platform::start_detached(dir / "no-such-program"), "");
}
#endif

} // namespace
} // namespace tw
