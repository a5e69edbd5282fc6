/*
 * Answers shortcut calls without touching the disk: writing returns only a message, reading an
 * empty optional.
 */
#include "platform/platform.h"

namespace tw::platform {

std::string write_shortcut(const std::filesystem::path&, const Shortcut&) {
    return "shortcut files are made on Windows only";
}

std::optional<Shortcut> read_shortcut(const std::filesystem::path&) {
    return std::nullopt;
}

} // namespace tw::platform
