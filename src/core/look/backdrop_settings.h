// What the window backdrop is rendered from: the preset gradients and the four
// settings it reads.
#pragma once

#include "model/records.h"

#include <array>
#include <string>

namespace tw {

struct BackdropPreset {
    const char* name;
    const char* first;  // top-left end of the diagonal ramp
    const char* second; // bottom-right end
};

inline constexpr std::array<BackdropPreset, 5> BACKDROPS{{
    {"Aurora", "#0f3b3f", "#1b1220"},
    {"Nebula", "#2a1b4d", "#0b2a3d"},
    {"Ember", "#3a1e12", "#160f22"},
    {"Ocean", "#0b2340", "#0d3b3f"},
    {"Graphite", "#1a1f24", "#0b0e11"},
}};

// The settings key: everything a render depends on apart from the window size.
struct BackdropSettings {
    std::string mode = "Aurora";
    std::string image;
    int blur = 14;
    int dim = 55; // clamped to 0..90
    bool operator==(const BackdropSettings&) const = default;
};

// Reads bg_mode, bg_image, bg_blur and bg_dim from a Settings map; a missing or
// unreadable value takes its default, numbers are truncated to whole numbers.
BackdropSettings backdrop_settings(const Json& settings);

// The preset of that name, or Aurora for any other mode ("Image" included).
const BackdropPreset& backdrop_preset(const std::string& mode);

} // namespace tw
