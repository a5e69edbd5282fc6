// The self-update on Windows for real: Authenticode signatures made with
// osslsigncode at build time, and a probe program that updates itself.
#include "desktop/single_instance.h"
#include "desktop/update.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <windows.h>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Signed copies of the probe: by signer A (an "old" and a "new" build, differing
// in their description) and by signer B; the unsigned probe itself.
const fs::path SIGNED = TOCKWELL_SIGNED_DIR;
const fs::path A_OLD = SIGNED / "probe-a-old.exe";
const fs::path A_NEW = SIGNED / "probe-a-new.exe";
const fs::path B_NEW = SIGNED / "probe-b-new.exe";
const fs::path UNSIGNED = TOCKWELL_UNSIGNED_PROBE;

std::set<std::string> listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(Signature, SameSignerOnly) {
    TempDir dir;
    // A copy with one byte of its code changed keeps its signature, which no longer fits.
    std::string bytes = test::read_file(A_NEW);
    ASSERT_GT(bytes.size(), 5000u);
    bytes[4096] = static_cast<char>(bytes[4096] ^ 0x55);
    test::write_file(dir / "tampered.exe", bytes);

    EXPECT_EQ(platform::verify_same_signer(A_NEW, A_OLD), "");
    EXPECT_EQ(platform::verify_same_signer(A_OLD, A_OLD), "");

    std::string other = platform::verify_same_signer(B_NEW, A_OLD);
    EXPECT_NE(other.find("signed by \"Tockwell Test Signer B\", not by \"Tockwell Test Signer A\""),
              std::string::npos)
        << other;
    EXPECT_EQ(platform::verify_same_signer(UNSIGNED, A_OLD),
              "The downloaded file was refused: it carries no signature.");
    EXPECT_EQ(platform::verify_same_signer(dir / "tampered.exe", A_OLD),
              "The downloaded file was refused: its content does not match its signature.");
    EXPECT_EQ(platform::verify_same_signer(A_NEW, UNSIGNED),
              "The running program cannot vouch for the download: it carries no signature.");
}

struct Install {
    TempDir dir, share;
    fs::path exe = dir / "Tockwell.exe";
    explicit Install(const fs::path& running) { fs::copy_file(running, exe); }
    UpdateTarget target() const {
        UpdateTarget t;
        t.exe = exe;
        t.packaged = true;
        t.can_install = true;
        return t;
    }
};

TEST(ApplyUpdateWindows, ADownloadNotSignedLikeTheRunningFileIsRefused) {
    for (const fs::path& download : {UNSIGNED, B_NEW}) {
        Install in(A_OLD);
        fs::copy_file(download, in.share / "Tockwell.exe");
        try {
            apply_update(in.share.path().string(), in.target());
            ADD_FAILURE() << "not refused: " << download;
        } catch (const UpdateError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("The downloaded file was refused: ", 0), 0u) << e.what();
        }
        EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});
        EXPECT_EQ(test::read_file(in.exe), test::read_file(A_OLD));
    }
    // The running file itself unsigned: nothing can be trusted.
    Install in(UNSIGNED);
    fs::copy_file(A_NEW, in.share / "Tockwell.exe");
    EXPECT_THROW(apply_update(in.share.path().string(), in.target()), UpdateError);
    EXPECT_EQ(listing(in.dir.path()), std::set<std::string>{"Tockwell.exe"});
}

// Runs exe with arguments and waits for it to end; its exit code.
DWORD run(const fs::path& exe, const std::wstring& args) {
    std::wstring command = L"\"" + exe.wstring() + L"\" " + args;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe.wstring().c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return static_cast<DWORD>(-1);
    WaitForSingleObject(pi.hProcess, 60'000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

TEST(ApplyUpdateWindows, TheRunningProgramReplacesItselfAndStartsTheNewOne) {
    Install in(A_OLD);
    fs::copy_file(A_NEW, in.share / "Tockwell.exe");
    test::write_file(in.dir / "Tockwell.exe.old", "from the update before");
    ASSERT_EQ(run(in.exe, L"update \"" + in.share.path().wstring() + L"\""), 0u);

    EXPECT_EQ(test::read_file(in.dir / "Tockwell.exe.result"), "ok");
    EXPECT_EQ(test::read_file(in.exe), test::read_file(A_NEW));
    EXPECT_EQ(test::read_file(in.dir / "Tockwell.exe.old"), test::read_file(A_OLD));
    EXPECT_FALSE(fs::exists(in.dir / "Tockwell.exe.new"));

    // The new copy ran, detached, and found the guard free although the old one
    // was still running when it started.
    fs::path started = in.dir / "Tockwell.exe.started";
    for (int i = 0; i < 400 && !fs::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(test::read_file(started), "claimed");

    // The next start of the packaged program removes the old file.
    cleanup_old_update(in.target());
    EXPECT_FALSE(fs::exists(in.dir / "Tockwell.exe.old"));
}

// Two copies in two folders: this process holds the named mutex, so a second
// process started meanwhile finds it, leaves its show request in the user's own
// folder (where this one looks) and ends.
TEST(SingleInstanceWindows, ASecondCopyElsewhereLeavesItsShowRequestWhereTheFirstLooks) {
    TempDir dir, local;
    test::ScopedEnv env("LOCALAPPDATA", local.path().string());
    ASSERT_TRUE(single_instance(dir.path()));
    EXPECT_EQ(SHOW_FLAG, local / "Tockwell" / ".show");
    HANDLE named = OpenMutexW(SYNCHRONIZE, FALSE, L"Global\\Tockwell.Vontrellis.Dravimo");
    ASSERT_NE(named, nullptr);
    CloseHandle(named);

    TempDir second;
    fs::copy_file(UNSIGNED, second / "Tockwell.exe");
    ASSERT_EQ(run(second / "Tockwell.exe", L""), 0u);
    EXPECT_EQ(test::read_file(second / "Tockwell.exe.started"), "refused");
    EXPECT_EQ(test::read_file(SHOW_FLAG), "show");
    EXPECT_FALSE(fs::exists(second / ".show"));
}

} // namespace
} // namespace tw
