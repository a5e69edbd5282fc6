/*
 * Converts the link between its plain form and prefixed, base64-wrapped protected text; the prefix
 * alone tells read_link which form it has.
 */
#include "model/protected_link.h"

#include "model/base64.h"
#include "platform/platform.h"

namespace tw {

std::optional<std::string> protect_link(std::string_view plain) {
    auto blob = platform::protect_secret(plain);
    if (!blob)
        return std::nullopt;
    return std::string(kProtectedPrefix) + base64_encode(*blob);
}

ReadLink read_link(std::string_view stored) {
    if (!stored.starts_with(kProtectedPrefix))
        return {std::string(stored), false, true};
    auto blob = base64_decode(stored.substr(kProtectedPrefix.size()));
    auto plain = blob ? platform::unprotect_secret(*blob) : std::nullopt;
    // Bad base64 and failed unprotection both end here; readable = false tells them from an empty
    // link.
    if (!plain)
        return {{}, true, false};
    return {*plain, true, true};
}

} // namespace tw
