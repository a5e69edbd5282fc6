#include "host/resources.h"

#include "model/data_dir.h"

#include <QFile>
#include <QString>

namespace tw {

namespace fs = std::filesystem;

fs::path resource_path(std::string_view name) {
    const fs::path dir = _app_dir();
    const fs::path candidates[] = {
        dir / name,
        dir / "resources" / name,
        dir.parent_path() / "share" / "tockwell" / name,
    };
    std::error_code ec;
    for (const auto& c : candidates)
        if (fs::exists(c, ec))
            return c;
    // Compiled in as well, so that a lone Tockwell.exe still finds its icon.
    const QString compiled =
        ":/tockwell/" + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (QFile::exists(compiled))
        return fs::path(compiled.toStdString());
    return dir / name;
}

} // namespace tw
