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

// Writes bytes into a new owner-only file and flushes it to disk; on failure the
// file is removed.
std::string write_flushed(const std::filesystem::path& tmp, std::string_view bytes) {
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
    return {};
}

bool read_all(const std::filesystem::path& p, std::string& out) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            int err = errno;
            ::close(fd);
            errno = err;
            return n == 0;
        }
        out.append(buf, static_cast<size_t>(n));
    }
}

void flush_folder_of(const std::filesystem::path& p) {
    auto dir = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}
} // namespace

std::string write_file_durably(const std::filesystem::path& target, std::string_view bytes) {
    auto tmp = target;
    tmp += ".tmp";
    if (auto err = write_flushed(tmp, bytes); !err.empty())
        return err;
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return failure("cannot replace", target, err);
    }
    // Make the rename itself durable; a failure here leaves a complete file either way.
    flush_folder_of(target);
    return {};
}

std::string keep_copy_durably(const std::filesystem::path& source, const std::filesystem::path& copy) {
    auto tmp = copy;
    tmp += ".tmp";
    ::unlink(tmp.c_str()); // left by a run that stopped half-way
    // A second name for the source costs no space and no data flush; where links are
    // not allowed (some shares, FAT), copy the bytes and flush them.
    if (::link(source.c_str(), tmp.c_str()) != 0) {
        std::string bytes;
        if (!read_all(source, bytes))
            return failure("cannot read", source, errno);
        if (auto err = write_flushed(tmp, bytes); !err.empty())
            return err;
    } else if (::chmod(tmp.c_str(), 0600) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return failure("cannot protect", tmp, err);
    }
    if (::rename(tmp.c_str(), copy.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return failure("cannot replace", copy, err);
    }
    flush_folder_of(copy);
    return {};
}

} // namespace tw::platform
