// UTF-8 <-> UTF-16 for Win32 calls.
#pragma once

#include <string>
#include <string_view>
#include <windows.h>

namespace tw::platform {

// Asks for the length, then converts. The empty case is handled apart because the Win32 call fails
// on a length of 0. With no flags set, malformed UTF-8 turns into replacement characters instead
// of an error.
inline std::wstring widen(std::string_view s) {
    if (s.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

// The reverse of widen, with the same two calls and the same reason for the empty check.
inline std::string narrow(std::wstring_view s) {
    if (s.empty())
        return {};
    int n =
        WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Windows allocates buf itself, hence LocalFree. Inserts are ignored because no arguments are
// there to fill them. A code without a text gives, for example, "error 1234".
inline std::string last_error_text(DWORD err) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, err, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::string text = n ? narrow(std::wstring_view(buf, n)) : "error " + std::to_string(err);
    if (buf)
        LocalFree(buf);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace tw::platform
