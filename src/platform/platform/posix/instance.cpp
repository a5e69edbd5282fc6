#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tw::platform {

namespace {
int g_lock_fd = -1;
}

bool claim_single_instance(const std::filesystem::path& data_dir) {
    if (g_lock_fd >= 0)
        return true;
    auto path = data_dir / ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // a guard that cannot be made never stops the program
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    g_lock_fd = fd; // the kernel drops the lock when the process ends, even after a crash
    return true;
}

void release_single_instance() {
    if (g_lock_fd >= 0) {
        ::close(g_lock_fd);
        g_lock_fd = -1;
    }
}

} // namespace tw::platform
