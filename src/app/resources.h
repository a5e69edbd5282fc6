#pragma once

#include <filesystem>
#include <string_view>

namespace tw {

// Full path of a resource file shipped with the program: beside the executable,
// or in the installed share folder, or in the source tree for a development run.
std::filesystem::path resource_path(std::string_view name);

} // namespace tw
