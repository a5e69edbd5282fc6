/*
 * Finds a name to greet the user with by trying sources in order and taking the first usable one.
 * display_name picks the chain from the settings, and the account chain backs up the other
 * choices.
 */
#include "model/names.h"

#include "model/settings.h"
#include "model/text.h"
#include "platform/platform.h"

namespace tw {

std::string account_name() {
    // A value of only spaces counts as unset, so the next source is tried.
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
    std::string mode = setting_text(settings, "name_mode");
    if (mode == "custom") {
        auto user = trimmed(setting_text(settings, "user"));
        return user.empty() ? account_name() : user;
    }
    if (mode == "pc")
        return pc_name();
    // An unknown mode lands here too.
    return account_name();
}

} // namespace tw
