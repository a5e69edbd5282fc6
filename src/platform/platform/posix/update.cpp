/*
 * Moves files and starts programs, with an empty string for success and the error text otherwise;
 * signature checks are refused whatever the input. start_detached forks twice: the middle process
 * exits at once and is reaped, while the grandchild becomes the program or reports why it could
 * not.
 */
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tw::platform {

std::string verify_same_signer(const std::filesystem::path&, const std::filesystem::path&) {
    return "The downloaded file was refused: code signatures cannot be checked on this system.";
}

std::string move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // RENAME_NOREPLACE makes an existing target an error rather than overwriting it; a move
    // between file systems fails as well.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    return std::strerror(errno);
}

std::string start_detached(const std::filesystem::path& exe) {
    // Double fork: the program is reparented at once and never left a zombie here.
    // A close-on-exec pipe carries an exec failure back.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return std::strerror(errno);
    const std::string path = exe.string();
    pid_t child = ::fork();
    if (child < 0) {
        int err = errno;
        ::close(report[0]);
        ::close(report[1]);
        return std::strerror(err);
    }
    if (child == 0) {
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild != 0) {
            int err = grandchild < 0 ? errno : 0;
            if (err)
                (void)!::write(report[1], &err, sizeof err);
            ::_exit(0);
        }
        ::close(report[0]);
        // The pipe goes to 3 so that closefrom can drop everything above it. dup2 clears
        // close-on-exec on the copy, hence the fcntl that sets it again.
        int keep = report[1];
        ::dup2(keep, 3);
        ::closefrom(4); // no handle of this process goes along; fd 3 closes on exec
        ::fcntl(3, F_SETFD, FD_CLOEXEC);
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        int err = errno;
        (void)!::write(3, &err, sizeof err);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n;
    while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // End of file (n = 0) is taken as success: a good exec closes the pipe with nothing written.
    return n == static_cast<ssize_t>(sizeof err) && err ? std::strerror(err) : std::string{};
}

} // namespace tw::platform
