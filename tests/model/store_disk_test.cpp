// Saves on a full disk and on a read-only file system: the save fails and says
// so, the previous file stays whole, and saving works again once space returns.
#include "model/store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

namespace tw {
namespace {

namespace fs = std::filesystem;

// Puts a 256 KiB tmpfs over the temporary folder, so a test can fill the disk or make it read-only
// without touching the real one.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // Root is checked first, so mount is not attempted without it. A skip here keeps the test
        // body from running.
        if (geteuid() != 0 ||
            mount("tockwell-test", dir.path().c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
            GTEST_SKIP() << "needs root to mount a small file system";
        mounted = true;
    }
    void TearDown() override {
        // TearDown also runs after a skip, hence the flag. It comes before the members are
        // destroyed, so dir is an ordinary folder again by then.
        if (mounted)
            umount2(dir.path().c_str(), MNT_DETACH);
    }
    test::TempDir dir;
    bool mounted = false;
};

TEST_F(SmallDisk, FullDiskFailsTheSaveAndKeepsTheOldFile) {
    Store store(dir / "data.json");
    store.alarms().push_back(Json{{"id", "keep"}, {"title", "before"}});
    ASSERT_TRUE(store.save());
    const std::string before = test::read_file(dir / "data.json");

    std::string told;
    store.on_save_failed = [&](const std::string& t) { told = t; };
    // Something else fills the disk.
    test::write_file(dir / "filler", std::string(200 * 1024, 'x'));
    // The filler leaves at most 56 KiB, and the titles alone need 2000 × 40 = 80,000 bytes, so the
    // write must run out of space.
    for (int i = 0; i < 2000; ++i)
        store.alarms().push_back(Json{{"id", "x" + std::to_string(i)}, {"title", std::string(40, 'y')}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.save());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("save failed"), std::string::npos);
    EXPECT_NE(told.find("No space left"), std::string::npos) << told;
    EXPECT_EQ(test::read_file(dir / "data.json"), before);
    // The partial temporary file must be gone too, or it would go on using the scarce space.
    EXPECT_FALSE(fs::exists(dir / "data.json.tmp"));

    fs::remove(dir / "filler");
    EXPECT_TRUE(store.save());
    // The failed save left the alarms in memory: the first one plus the 2000 added.
    EXPECT_EQ(Json::parse(test::read_file(dir / "data.json"))["alarms"].size(), 2001u);
}

TEST_F(SmallDisk, ReadOnlyFolderFailsTheSaveAndKeepsTheOldFile) {
    Store store(dir / "data.json");
    store.alarms().push_back(Json{{"id", "keep"}});
    ASSERT_TRUE(store.save());
    const std::string before = test::read_file(dir / "data.json");
    // The folder turns read-only after one good save, so there is an old file to compare with.
    ASSERT_EQ(mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    store.alarms().push_back(Json{{"id", "new"}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(store.save());
    testing::internal::GetCapturedStderr();
    EXPECT_NE(store.last_error().find("Read-only"), std::string::npos) << store.last_error();
    EXPECT_EQ(test::read_file(dir / "data.json"), before);
    // Remounting without MS_RDONLY makes the folder writable again; the same Store then saves both
    // alarms.
    ASSERT_EQ(mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT, "size=256k"), 0);
    EXPECT_TRUE(store.save());
    EXPECT_EQ(Json::parse(test::read_file(dir / "data.json"))["alarms"].size(), 2u);
}

} // namespace
} // namespace tw
