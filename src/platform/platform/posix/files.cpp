#include "platform/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::platform {

namespace {
std::string failure(const char* what, const std::filesystem::path& p, int err) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(err);
}
} // namespace

std::string write_file_durably(const std::filesystem::path& target, std::string_view bytes) {
    auto tmp = target;
    tmp += ".tmp";
    // Owner only: the file holds private notes. fchmod too, for a stale temporary
    // file left by an older version with wider rights.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return failure("cannot create", tmp, errno);
    if (::fchmod(fd, 0600) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return failure("cannot protect", tmp, err);
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return failure("cannot write", tmp, err);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        return failure("cannot flush", tmp, err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return failure("cannot close", tmp, err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return failure("cannot replace", target, err);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    auto dir = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

} // namespace tw::platform
