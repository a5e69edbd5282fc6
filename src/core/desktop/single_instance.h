// One running copy: a second launch leaves a show request and ends.
#pragma once

#include <filesystem>

namespace tw {

// Path of the show-request file; empty until single_instance runs.
extern std::filesystem::path SHOW_FLAG;

// True when this process is to run as the program. False when another copy runs;
// it has then been left a show request (".show" holding "show").
bool single_instance(const std::filesystem::path& data_dir);

} // namespace tw
