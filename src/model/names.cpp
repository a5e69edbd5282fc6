/*
 * Picks the name to show for the user from the settings, the environment and the operating system.
 * display_name chooses by name_mode, and account_name and pc_name try their sources in order down
 * to a fixed word.
 */
#include "model/names.h"

#include "platform/platform.h"

namespace tw {

std::string trimmed(std::string_view s) {
    // Python's str.strip(): every Unicode blank is not needed here, ASCII white space is.
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    // Blank or empty text has no character to keep, and substr with npos would throw.
    if (b == std::string_view::npos)
        return {};
    auto e = s.find_last_not_of(ws);
    return std::string(s.substr(b, e - b + 1));
}

std::string account_name() {
    if (auto v = platform::env("USERNAME"); v && !trimmed(*v).empty())
        return trimmed(*v);
    if (auto v = platform::login_name(); !trimmed(v).empty())
        return trimmed(v);
    if (auto v = platform::env("USER"); v && !trimmed(*v).empty())
        return trimmed(*v);
    return "User";
}

std::string pc_name() {
    if (auto v = platform::env("COMPUTERNAME"); v && !v->empty())
        return trimmed(*v);
    if (auto v = platform::node_name(); !v.empty())
        return trimmed(v);
    return "PC";
}

std::string display_name(const Json& settings) {
    std::string mode = text_or(settings, "name_mode", "account");
    if (mode == "custom") {
        // A custom name of blanks only counts as not set, so the account name is shown.
        auto user = trimmed(text_or(settings, "user"));
        return user.empty() ? account_name() : user;
    }
    if (mode == "pc")
        return pc_name();
    return account_name();
}

} // namespace tw
