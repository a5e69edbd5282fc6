/*
 * Looks up the program's path, environment variables, user and machine name through the operating
 * system, returning an empty value when a lookup fails.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tw::platform {

std::filesystem::path executable_path() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path{} : p;
}

std::optional<std::string> env(const char* name) {
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    return std::string(v);
}

std::string login_name() {
    // A later call may overwrite getpwuid's storage, so the name is copied out at once.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return pw->pw_name;
    return {};
}

std::string node_name() {
    utsname u{};
    if (uname(&u) == 0)
        return u.nodename;
    return {};
}

} // namespace tw::platform
