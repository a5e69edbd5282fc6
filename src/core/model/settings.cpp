/*
 * Keeps the table of default settings and reads single settings against it. The three typed
 * readers hand the stored value to a helper and fall back on the table's entry, so the type of a
 * default decides which reader fits its key.
 */
#include "model/settings.h"

namespace tw {

// Built on the first call; the static keeps it for the rest of the run, so the returned reference
// stays valid.
const Json& DEFAULT_SETTINGS() {
    static const Json defaults = [] {
        Json s = Json::object();
        s["force_volume"] = true;
        s["fullscreen"] = true;
        s["keep_on_top"] = true;
        s["wake_for_alarms"] = false;
        s["snooze_minutes"] = 5;
        s["sound"] = "Siren";
        s["click_sound"] = true;
        s["close_to_tray"] = true;
        s["bg_mode"] = "Aurora";
        s["bg_image"] = "";
        s["bg_blur"] = 14;
        s["bg_dim"] = 55;
        s["update_source"] = "";
        s["auto_update"] = false;
        s["gcal_url"] = "";
        s["gcal_lead"] = 10;
        s["gcal_days"] = 60;
        s["gcal_auto"] = true;
        s["gcal_last"] = "";
        s["name_mode"] = "account";
        s["user"] = "";
        return s;
    }();
    return defaults;
}

const Json& setting_default(std::string_view key) {
    return DEFAULT_SETTINGS().at(std::string(key));
}

bool setting_flag(const Json& settings, std::string_view key) {
    return flag_of(settings, key, setting_default(key).get<bool>());
}

std::string setting_text(const Json& settings, std::string_view key) {
    return text_or(settings, key, setting_default(key).get_ref<const std::string&>());
}

long long setting_int(const Json& settings, std::string_view key) {
    // value_or evaluates its argument first, so a key outside the table throws even when settings
    // holds a number for it.
    return int_of(settings, key).value_or(setting_default(key).get<long long>());
}

} // namespace tw
