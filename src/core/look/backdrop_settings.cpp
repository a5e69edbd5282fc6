/*
 * Turns a loosely typed settings object into a BackdropSettings a renderer can use directly, and
 * finds the gradient that a mode names. Both numbers pass through one tolerant reader, which
 * yields nothing for unusable input; the default then steps in and the result is clamped. Nothing
 * is cached, so every call reflects the object it is given.
 */
#include "look/backdrop_settings.h"

#include "model/settings.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace tw {

namespace {

// A whole number from a JSON number or numeric text, truncated toward zero.
std::optional<long long> whole(const Json& settings, const char* key) {
    if (!settings.is_object())
        return std::nullopt;
    auto it = settings.find(key);
    if (it == settings.end())
        return std::nullopt;
    double d;
    if (it->is_number())
        d = it->get<double>();
    else if (it->is_string()) {
        const std::string s = it->get<std::string>();
        try {
            size_t used = 0;
            d = std::stod(s, &used);
            // stod stops at the first character it can't use, so "14px" would read as 14;
            // requiring all the text to be consumed rejects it.
            if (used != s.size())
                return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    } else
        return std::nullopt;
    // stod also accepts "nan" and "inf", which have no whole-number form.
    if (!std::isfinite(d))
        return std::nullopt;
    // The clamp comes before the cast because converting a double outside the range of long long
    // is undefined; -3.9 becomes -3 and 1e300 becomes 1000000000.
    return static_cast<long long>(std::clamp(std::trunc(d), -1e9, 1e9));
}

} // namespace

BackdropSettings backdrop_settings(const Json& settings) {
    BackdropSettings s;
    s.mode = setting_text(settings, "bg_mode");
    s.image = setting_text(settings, "bg_image");
    const auto blur = whole(settings, "bg_blur"), dim = whole(settings, "bg_dim");
    // Blur beyond a few hundred pixels is a flat colour anyway.
    s.blur =
        static_cast<int>(std::clamp(blur.value_or(setting_default("bg_blur").get<long long>()), 0LL, 500LL));
    s.dim = static_cast<int>(std::clamp(dim.value_or(setting_default("bg_dim").get<long long>()), 0LL, 90LL));
    return s;
}

const BackdropPreset& backdrop_preset(const std::string& mode) {
    for (const auto& p : BACKDROPS)
        if (mode == p.name)
            return p;
    return BACKDROPS[0];
}

} // namespace tw
