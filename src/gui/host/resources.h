#pragma once

#include <filesystem>
#include <string_view>

namespace tw {

// Full path of a resource file shipped with the program: beside the executable,
// in its resources folder, in the installed share folder (/usr/share/tockwell for
// /usr/bin/tockwell), else the copy compiled into the program (a ":/tockwell/"
// path that Qt's file and image classes read).
std::filesystem::path resource_path(std::string_view name);

} // namespace tw
