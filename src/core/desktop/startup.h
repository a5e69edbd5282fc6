// Start at login: on Windows a shortcut "Tockwell.lnk" in the Startup folder
// (earlier versions wrote a script, "Tockwell.vbs", there); elsewhere an XDG
// autostart entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tw {

std::filesystem::path STARTUP_FILE();
#ifndef _WIN32
// The bytes of the entry that starts exe at login.
std::string startup_entry(const std::filesystem::path& exe);
#else
// Where earlier versions put their start-up script.
std::filesystem::path LEGACY_STARTUP_SCRIPT();
// The executable an earlier version's start-up script starts, when the bytes are
// exactly such a script; nothing for any other file.
std::optional<std::filesystem::path> legacy_script_target(const std::string& bytes);
#endif
// Writes the entry (creating its folder). Throws std::runtime_error on failure.
void write_startup(const std::filesystem::path& exe);
bool startup_exists();
// Deletes the entry (and a start-up script of an earlier version); nothing to do
// when there is none. Throws std::runtime_error with the system's message when
// it cannot be deleted.
void remove_startup();
// Windows: replaces a start-up script of an earlier version with the shortcut,
// for the executable the script started when it is still there, else for exe.
// True when it did; the script stays when the shortcut cannot be written.
// Elsewhere nothing to do.
bool migrate_startup(const std::filesystem::path& exe);

} // namespace tw
