// Where the data file lives.
#pragma once

#include <filesystem>

namespace tw {

// The folder that holds the running executable.
std::filesystem::path _app_dir();
// The per-user roaming folder: Windows %APPDATA%\Tockwell (home when unset);
// elsewhere $APPDATA/Tockwell if set, else $XDG_DATA_HOME/Tockwell (~/.local/share).
std::filesystem::path roaming_dir();
// The portable folder program_dir/TockwellData when usable, else roaming. With
// create_portable the portable folder is made and probed with a ".write-test"
// file; without it (installed builds off Windows) it is used only if it exists.
// A roaming data.json is copied once into a portable folder that has none.
std::filesystem::path _pick_data_dir(const std::filesystem::path& program_dir,
                                     const std::filesystem::path& roaming, bool create_portable);

struct DataPaths {
    std::filesystem::path dir, file, sounds;
};
// Chooses the folder for this process and creates it with its "sounds" folder.
// Throws std::filesystem::filesystem_error when they cannot be created.
DataPaths init_data_paths();

} // namespace tw
