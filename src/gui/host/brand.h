// The program's name, version and maker as every window shows them.
#pragma once

namespace tw {

inline constexpr const char* APP_NAME = "Tockwell";
inline constexpr const char* APP_VERSION = TOCKWELL_VERSION;
inline constexpr const char* BRAND = "Vontrellis | Dravimo";

} // namespace tw
