// Start at login: Windows "Tockwell.vbs" in the Startup folder; elsewhere an
// XDG autostart entry.
#pragma once

#include <filesystem>
#include <string>

namespace tw {

std::filesystem::path STARTUP_FILE();
// The bytes of the entry that starts exe at login.
std::string startup_entry(const std::filesystem::path& exe);
// Writes the entry (creating its folder). Throws std::runtime_error on failure.
void write_startup(const std::filesystem::path& exe);
bool startup_exists();
// Deletes the entry; nothing to do when there is none. Throws std::runtime_error
// with the system's message when it cannot be deleted.
void remove_startup();

} // namespace tw
