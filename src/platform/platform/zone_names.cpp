// Windows zone names <-> IANA names, from CLDR's mapping.
#include "platform/platform.h"

#include <algorithm>

namespace tw::platform {

namespace {

struct WindowsZone {
    std::string_view key, display, iana;
};
struct IanaZone {
    std::string_view iana, key;
};

#include "platform/windows_zones.inc"

// Ignores case for ASCII letters only and whatever the locale; other bytes must be equal.
bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

// Accepts a zone's key or its display name, in either case and with spaces around it. The first
// match in table order wins, and no match gives an empty view.
std::string_view iana_of_windows_zone(std::string_view name) {
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name.empty())
        return {};
    for (const auto& z : WINDOWS_ZONES)
        if (same_text(z.key, name) || same_text(z.display, name))
            return z.iana;
    return {};
}

// A binary search, so IANA_ZONES must be sorted by iana in byte order or entries will be missed.
// Unlike the lookup above, case and spaces count here.
std::string_view windows_zone_of_iana(std::string_view iana) {
    auto it = std::lower_bound(std::begin(IANA_ZONES), std::end(IANA_ZONES), iana,
                               [](const IanaZone& z, std::string_view n) { return z.iana < n; });
    // lower_bound stops at the first entry not below the name, which may be a different one, hence
    // the test for equality.
    return it != std::end(IANA_ZONES) && it->iana == iana ? it->key : std::string_view{};
}

} // namespace tw::platform
