#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

namespace tw::platform {

namespace {

std::vector<int> g_lock_fds;

enum class Lock { Taken, Held, Unavailable };

Lock lock_in(const std::filesystem::path& dir, int& fd_out) {
    auto path = dir / ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Lock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Lock::Held;
    }
    fd_out = fd; // the kernel drops the lock when the process ends, even after a crash
    return Lock::Taken;
}

} // namespace

bool claim_single_instance(const std::filesystem::path& data_dir, const std::filesystem::path& user_dir) {
    if (!g_lock_fds.empty())
        return true;
    std::vector<std::filesystem::path> dirs{data_dir};
    if (!user_dir.empty() && user_dir != data_dir)
        dirs.push_back(user_dir); // one lock a file: a second flock of it would refuse this very process
    std::vector<int> taken;
    for (const auto& dir : dirs) {
        int fd = -1;
        const Lock got = lock_in(dir, fd);
        if (got == Lock::Held) {
            for (int t : taken)
                ::close(t);
            return false;
        }
        if (got == Lock::Taken)
            taken.push_back(fd); // a guard that cannot be made never stops the program
    }
    g_lock_fds = std::move(taken);
    return true;
}

void release_single_instance() {
    for (int fd : g_lock_fds)
        ::close(fd);
    g_lock_fds.clear();
}

} // namespace tw::platform
