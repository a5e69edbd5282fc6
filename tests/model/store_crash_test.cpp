// A process killed in the middle of saving leaves the old or the new file, whole,
// and a whole last good copy beside it.
#include "model/store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tw {
namespace {

TEST(StoreCrash, KilledWhileSavingNeverLeavesAMix) {
    test::TempDir dir;
    auto file = dir / "data.json";
    std::mt19937 gen(12345);
    long long last_seen = 0;
    for (int round = 0; round < 1000; ++round) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(TOCKWELL_STORE_WRITER, TOCKWELL_STORE_WRITER, file.c_str(), nullptr);
            _exit(127);
        }
        close(out[1]);
        // Wait for the first completed save of this run, then kill at a random moment.
        char c;
        ASSERT_EQ(read(out[0], &c, 1), 1) << "writer did not start";
        std::this_thread::sleep_for(std::chrono::microseconds(gen() % 4000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(out[0]);

        Json doc = Json::parse(test::read_file(file)); // throws on a torn file
        long long g = doc["settings"]["generation"].get<long long>();
        ASSERT_GE(g, last_seen) << "round " << round;
        ASSERT_EQ(doc["alarms"].size(), 300u);
        for (const auto& a : doc["alarms"])
            ASSERT_EQ(a["generation"], g) << "round " << round;
        last_seen = g;
        // The copy the save keeps is whole at every moment too, and never newer.
        if (std::filesystem::exists(dir / "data.json.last-good")) {
            Json copy = Json::parse(test::read_file(dir / "data.json.last-good"));
            long long kept = copy["settings"]["generation"].get<long long>();
            ASSERT_LE(kept, g) << "round " << round;
            for (const auto& a : copy["alarms"])
                ASSERT_EQ(a["generation"], kept) << "round " << round;
        }
    }
    EXPECT_GT(last_seen, 1000);
}

} // namespace
} // namespace tw
