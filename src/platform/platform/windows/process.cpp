/*
 * Looks up facts about the process and its surroundings: the executable's path, environment
 * variables, the login name and the computer's name. Text comes from Win32 as UTF-16 and is
 * returned as UTF-8. A failed lookup gives an empty result.
 */
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <vector>

namespace tw::platform {

std::filesystem::path executable_path() {
    std::vector<wchar_t> buf(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        // A full buffer means the path was cut off, so the size doubles and the call is repeated:
        // 260, 520, 1040.
        if (n < buf.size())
            return std::filesystem::path(std::wstring(buf.data(), n));
        buf.resize(buf.size() * 2);
    }
}

std::optional<std::string> env(const char* name) {
    std::wstring wname = widen(name);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0)
        return std::nullopt;
    std::wstring buf(n, L'\0');
    // The first call counted the terminator, this one does not, so the resize drops it.
    n = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
    buf.resize(n);
    return narrow(buf);
}

std::string login_name() {
    wchar_t buf[257];
    DWORD n = 257;
    if (GetUserNameW(buf, &n) && n > 0)
        return narrow(std::wstring_view(buf, n - 1));
    return {};
}

std::string node_name() {
    wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD n = MAX_COMPUTERNAME_LENGTH + 1;
    if (GetComputerNameW(buf, &n))
        return narrow(std::wstring_view(buf, n));
    return {};
}

} // namespace tw::platform
