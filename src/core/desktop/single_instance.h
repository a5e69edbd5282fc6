// One running copy a user: a second launch, from wherever it lives, leaves a show
// request in the user's own folder and ends; the running copy brings itself forward.
#pragma once

#include <filesystem>

namespace tw {

// Path of the show-request file; empty until single_instance runs.
extern std::filesystem::path SHOW_FLAG;

// The user's own folder for the show request, the same for every copy of the
// program: Windows %LOCALAPPDATA%\Tockwell, elsewhere $XDG_RUNTIME_DIR/tockwell;
// the data folder when that is not there or cannot be made.
std::filesystem::path instance_dir(const std::filesystem::path& data_dir);

// True when this process is to run as the program. False when another copy runs;
// it has then been left a show request (".show" holding "show").
bool single_instance(const std::filesystem::path& data_dir);

// Takes the guard again after releasing it (a self-update whose new copy did not start).
void reclaim_single_instance();

} // namespace tw
