#include "desktop/single_instance.h"

#include "platform/platform.h"

#include <fstream>

namespace tw {

std::filesystem::path SHOW_FLAG;

bool single_instance(const std::filesystem::path& data_dir) {
    SHOW_FLAG = data_dir / ".show";
    if (platform::claim_single_instance(data_dir))
        return true;
    std::ofstream out(SHOW_FLAG, std::ios::binary | std::ios::trunc);
    out << "show"; // a failed write still ends this copy
    return false;
}

} // namespace tw
