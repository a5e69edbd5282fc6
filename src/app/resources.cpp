/*
 * Finds a shipped file by trying a fixed list of places in order and taking the first that exists.
 */
#include "app/resources.h"

#include "model/data_dir.h"

namespace tw {

namespace fs = std::filesystem;

fs::path resource_path(std::string_view name) {
    const fs::path dir = _app_dir();
    const fs::path candidates[] = {
        dir / name,
        dir / "resources" / name,
        dir.parent_path() / "share" / "tockwell" / name,
#ifdef TOCKWELL_SOURCE_DIR
        fs::path(TOCKWELL_SOURCE_DIR) / "resources" / name,
#endif
    };
    std::error_code ec;
    for (const auto& c : candidates)
        if (fs::exists(c, ec))
            return c;
    // Nothing was found: callers still get a path, so they must handle a missing file.
    return dir / name;
}

} // namespace tw
