// The names the header greets the user with.
#pragma once

#include "model/records.h"

#include <string>

namespace tw {

// USERNAME, else the OS login name, else USER; "User" when none is set.
std::string account_name();
// COMPUTERNAME, else the network node name, else "PC"; trimmed.
std::string pc_name();
// By the setting name_mode: "custom" (the setting user), "pc", else the account.
std::string display_name(const Json& settings);

} // namespace tw
