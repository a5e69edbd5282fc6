// The Settings map: its defaults, and the one way to read a setting. A stored
// value of the wrong type reads as the default, never as an error.
#pragma once

#include "model/records.h"

#include <string>
#include <string_view>

namespace tw {

// The Settings map's defaults, in the file's order.
const Json& DEFAULT_SETTINGS();
// The default of key; a key outside the table is a programming error (throws).
const Json& setting_default(std::string_view key);

// The stored value of key when it is readable as the default's type, else the default.
bool setting_flag(const Json& settings, std::string_view key);
std::string setting_text(const Json& settings, std::string_view key);
long long setting_int(const Json& settings, std::string_view key); // a whole-valued number counts

} // namespace tw
