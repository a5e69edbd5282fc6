/*
 * Decides where this process keeps its data and prepares the folders. init_data_paths offers a
 * portable folder beside the program and a per-user one; the portable one wins only if a real
 * write there succeeds. Existing per-user data is then copied across when the portable folder has
 * none, before the paths are handed out.
 */
#include "model/data_dir.h"

#include "platform/platform.h"

#include <fstream>

namespace tw {

namespace fs = std::filesystem;

fs::path _app_dir() {
    auto exe = platform::executable_path();
    return exe.empty() ? fs::current_path() : exe.parent_path();
}

fs::path roaming_dir() {
    // An empty variable counts as unset; used as it is, it would yield a path relative to the
    // current folder.
    auto nonempty = [](const char* name) -> std::optional<std::string> {
        auto v = platform::env(name);
        if (v && !v->empty())
            return v;
        return std::nullopt;
    };
    auto home = [&]() -> fs::path {
        if (auto h = nonempty("HOME"))
            return fs::u8path(*h);
        if (auto h = nonempty("USERPROFILE"))
            return fs::u8path(*h);
        return fs::current_path();
    };
    if (auto a = nonempty("APPDATA"))
        return fs::u8path(*a) / "Tockwell";
#ifdef _WIN32
    return home() / "Tockwell";
#else
    if (auto x = nonempty("XDG_DATA_HOME"))
        return fs::u8path(*x) / "Tockwell";
    return home() / ".local" / "share" / "Tockwell";
#endif
}

namespace {
// Tests by creating, writing and deleting a file, since permissions alone don't show whether
// writing works. The folder itself is created on the way and stays even when the probe fails.
bool probe_writable(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir))
        return false;
    auto probe = dir / ".write-test";
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << "ok";
        // Buffered output may reach the disk only on close, so a full disk can show up only in the
        // check after it.
        out.close();
        if (!out)
            return false;
    }
    // The stream is closed by now, which Windows needs before the file can be deleted.
    return fs::remove(probe, ec) && !ec;
}
} // namespace

fs::path _pick_data_dir(const fs::path& program_dir, const fs::path& roaming, bool create_portable) {
    fs::path portable = program_dir / "TockwellData";
    std::error_code ec;
    if (!create_portable && !fs::is_directory(portable, ec))
        return roaming;
    if (!probe_writable(portable))
        return roaming;
    // Checking the target first keeps newer portable data from being overwritten; the roaming file
    // stays where it is. A failed copy is not fatal, and the portable folder is still returned.
    if (fs::exists(roaming / "data.json", ec) && !fs::exists(portable / "data.json", ec)) {
        fs::copy_file(roaming / "data.json", portable / "data.json", ec);
        if (!ec) // keep the timestamps too, as a copy by hand would
            fs::last_write_time(portable / "data.json", fs::last_write_time(roaming / "data.json", ec), ec);
    }
    return portable;
}

DataPaths init_data_paths() {
#ifdef _WIN32
    const bool create_portable = true;
#else
    const bool create_portable = false;
#endif
    DataPaths p;
    p.dir = _pick_data_dir(_app_dir(), roaming_dir(), create_portable);
    p.file = p.dir / "data.json";
    p.sounds = p.dir / "sounds";
    fs::create_directories(p.dir);
    fs::create_directories(p.sounds);
    return p;
}

} // namespace tw
