// Texts and checks both HTTP clients share. The address may carry a secret (a
// private calendar link), so no text made here ever contains it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw::platform::http_text {

inline bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

inline bool scheme_ok(std::string_view url) {
    return starts_with_nocase(url, "http://") || starts_with_nocase(url, "https://");
}

inline const char* BAD_SCHEME = "Only http and https addresses can be fetched.";
inline const char* TIMED_OUT = "The connection timed out.";

inline std::string too_large(size_t max_bytes) {
    constexpr size_t MiB = size_t{1} << 20;
    std::string size = max_bytes >= MiB && max_bytes % MiB == 0 ? std::to_string(max_bytes / MiB) + " MiB"
                                                                : std::to_string(max_bytes) + " bytes";
    return "The server sent more than " + size + ".";
}

inline std::string bad_status(long status, std::string_view reason) {
    std::string out = "HTTP Error " + std::to_string(status);
    if (!reason.empty())
        out += ": " + std::string(reason);
    return out;
}

// The message with every secret part of the address (the whole address, its user
// part, its path and query) replaced by an ellipsis.
inline std::string without_address(std::string message, std::string_view url) {
    auto cut = [&](std::string_view part) {
        if (part.size() < 2)
            return;
        constexpr std::string_view ELLIPSIS = "\u2026";
        // Go on after the ellipsis: a part that is or ends like one would never stop.
        for (size_t at = message.find(part); at != std::string::npos;
             at = message.find(part, at + ELLIPSIS.size()))
            message.replace(at, part.size(), ELLIPSIS);
    };
    cut(url);
    size_t scheme = url.find("://");
    if (scheme != std::string_view::npos) {
        std::string_view rest = url.substr(scheme + 3);
        size_t host_end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, host_end);
        if (size_t at = authority.rfind('@'); at != std::string_view::npos)
            cut(authority.substr(0, at));
        if (host_end != std::string_view::npos)
            cut(rest.substr(host_end));
    }
    return message;
}

} // namespace tw::platform::http_text
