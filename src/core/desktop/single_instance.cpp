/*
 * Decides whether this process runs as the program or hands over to a copy that already does.
 * single_instance works out the user's folder, fills SHOW_FLAG and the two remembered folders,
 * then tries the claim. reclaim_single_instance repeats that claim with the remembered folders, so
 * it does nothing until single_instance has run.
 */
#include "desktop/single_instance.h"

#include "platform/platform.h"

#include <fstream>

namespace tw {

namespace fs = std::filesystem;

fs::path SHOW_FLAG;

namespace {
fs::path g_data_dir, g_user_dir;
}

fs::path instance_dir(const fs::path& data_dir) {
#ifdef _WIN32
    const auto base = platform::env("LOCALAPPDATA");
    const fs::path dir = base && !base->empty() ? fs::u8path(*base) / "Tockwell" : fs::path();
#else
    const auto base = platform::env("XDG_RUNTIME_DIR");
    const fs::path dir = base && !base->empty() ? fs::path(*base) / "tockwell" : fs::path();
#endif
    std::error_code ec;
    // create_directories also returns false when the folder already exists; is_directory tells
    // that case from a real failure.
    if (dir.empty() || (!fs::create_directories(dir, ec) && !fs::is_directory(dir, ec)))
        return data_dir;
#ifndef _WIN32
    fs::permissions(dir, fs::perms::owner_all, ec); // the runtime folder is private already; so is ours
#endif
    return dir;
}

bool single_instance(const fs::path& data_dir) {
    g_data_dir = data_dir;
    g_user_dir = instance_dir(data_dir);
    SHOW_FLAG = g_user_dir / ".show";
    if (platform::claim_single_instance(g_data_dir, g_user_dir))
        return true;
    std::ofstream out(SHOW_FLAG, std::ios::binary | std::ios::trunc);
    out << "show"; // a failed write still ends this copy
    return false;
}

void reclaim_single_instance() {
    if (!g_data_dir.empty())
        platform::claim_single_instance(g_data_dir, g_user_dir);
}

} // namespace tw
