/*
 * Downloads a calendar feed and mirrors its events into the store's alarms. gcal_sync reads link
 * and window from the settings, gcal_fetch downloads, decodes and parses, and gcal_merge matches
 * the occurrences to alarms by their gcal_key, adds or updates them, and drops imported alarms
 * that the feed no longer lists. A FeedError is thrown before the alarms are touched, so a failed
 * sync leaves them as they were. The ringing sets hold the ids of alarms that must not be removed.
 */
#include "feed/gcal.h"

#include "model/rules.h"
#include "pages/text_format.h"
#include "platform/platform.h"

#include <unordered_map>
#include <unordered_set>

namespace tw {

using namespace std::chrono;

namespace {

std::string_view trim(std::string_view s) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A setting read as a whole number: an integral number, or a text of digits.
long long whole_setting(const Json& settings, std::string_view key, long long fallback, const char* what) {
    auto it = settings.find(key);
    // A missing key takes the fallback, but a value that is there and cannot be read is an error.
    if (it == settings.end())
        return fallback;
    if (auto n = int_of(settings, key))
        return *n;
    if (it->is_string()) {
        std::string_view s = trim(it->get_ref<const std::string&>());
        bool neg = !s.empty() && s[0] == '-';
        if (!s.empty() && (s[0] == '-' || s[0] == '+'))
            s.remove_prefix(1);
        // At most 15 digits, so stoll cannot overflow. " -15 " gives -15, and a sign alone fails
        // as empty.
        if (!s.empty() && s.size() <= 15 && s.find_first_not_of("0123456789") == std::string_view::npos) {
            long long v = std::stoll(std::string(s));
            return neg ? -v : v;
        }
    }
    throw FeedError(std::string("The setting for ") + what + " is not a whole number.");
}

bool in_range(LocalDateTime t) {
    return t >= make_dt(1, 1, 1) && t <= make_dt(9999, 12, 31, 23, 59, 59);
}

} // namespace

std::string gcal_alarm_key(std::string_view uid, LocalDateTime start) {
    // Built from the event's start and not from the alarm time, so a new lead updates the same
    // alarm. An event moved to another time gets another key: its old alarm is dropped and a new
    // one added. Example: abc@20250305T0930.
    return std::string(uid) + "@" + format_time(start, "%Y%m%dT%H%M");
}

std::string _utf8_lossy(std::string_view in) {
    static constexpr std::string_view FFFD = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        size_t run = i;
        while (run < n && s[run] < 0x80)
            ++run;
        out.append(in.data() + i, run - i);
        i = run;
        if (i >= n)
            break;
        unsigned char c = s[i];
        // The number of continuation bytes expected; 0 marks a byte that cannot begin a sequence.
        size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            // The narrower bounds on the second byte refuse overlong forms (after E0 and F0),
            // surrogates (after ED) and values above U+10FFFF (after F4).
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        }
        // The longest valid start of a sequence is replaced by one U+FFFD.
        size_t j = 1;
        // Counts the bytes that fit so far. For E2 82 41 it stops at j = 2: the two bytes become
        // one U+FFFD and 41 is read again as the letter A.
        while (j <= need && i + j < n && s[i + j] >= (j == 1 ? lo : 0x80) && s[i + j] <= (j == 1 ? hi : 0xBF))
            ++j;
        // need is tested as well because a bad first byte leaves need = 0 and j = 1, which would
        // otherwise look complete.
        if (need && j == need + 1)
            out.append(in.data() + i, j);
        else
            out.append(FFFD);
        i += j;
    }
    return out;
}

long long gcal_lead_of(const Json& settings) {
    return whole_setting(settings, "gcal_lead", 10, "the alarm lead");
}

long long gcal_days_of(const Json& settings) {
    return whole_setting(settings, "gcal_days", 60, "the days to import");
}

std::vector<IcsOccurrence> gcal_fetch(std::string_view link, long long days, LocalDateTime now,
                                      const FetchOptions& options) {
    std::string url(trim(link));
    if (url.empty())
        throw FeedError("No calendar link set.");
    if (url.starts_with("webcal://"))
        url = "https://" + url.substr(9);
    platform::HttpResult got = platform::http_get(url, FEED_USER_AGENT, options.timeout, options.max_bytes);
    if (!got.ok)
        throw FeedError(got.error);
    std::string text = _utf8_lossy(got.body);
    // Frees the raw bytes before parsing, so that a large feed is not held twice.
    got.body.clear();
    got.body.shrink_to_fit();
    // A web page would parse as a calendar without events, and the merge would then remove the
    // imported alarms. It has to fail here instead.
    if (text.find("BEGIN:VCALENDAR") == std::string::npos)
        throw FeedError("That link did not return a calendar file.");
    try {
        return parse_ics(text, days, now);
    } catch (const IcsError& e) {
        throw FeedError(e.what());
    }
}

SyncCounts gcal_merge(Store& store, const std::vector<IcsOccurrence>& occurrences, LocalDateTime now,
                      const std::set<std::string>& ringing) {
    long long lead = gcal_lead_of(store.settings());
    // Every alarm time first, so that a lead out of range fails before any change.
    std::vector<LocalDateTime> when;
    when.reserve(occurrences.size());
    for (const auto& occ : occurrences) {
        // The plain limits come first, so that the subtraction cannot overflow. 5.3 thousand
        // million minutes is a little more than the whole span of years 1 to 9999, so no usable
        // lead is refused by them.
        if (lead > 5'300'000'000LL || lead < -5'300'000'000LL || !in_range(occ.start - minutes{lead}))
            throw FeedError("The alarm lead of " + std::to_string(lead) + " minutes is out of range.");
        // The lead is taken from the instant: across a clock change it stays the lead.
        when.push_back(local_from_utc(occ.utc - minutes{lead}));
    }

    Json& alarms = store.alarms();
    if (!alarms.is_array())
        alarms = Json::array();
    // Holds indexes, not pointers, because push_back may move the array's elements. If two alarms
    // share a key, the first is the one updated.
    std::unordered_map<std::string, size_t> by_key;
    for (size_t i = 0; i < alarms.size(); ++i)
        if (auto key = text_of(alarms[i], "gcal_key"); key && !key->empty())
            by_key.emplace(*key, i);

    SyncCounts counts;
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < occurrences.size(); ++i) {
        const IcsOccurrence& occ = occurrences[i];
        std::string key = gcal_alarm_key(occ.uid(), occ.start);
        seen.insert(key);
        Json* a = nullptr;
        if (auto it = by_key.find(key); it == by_key.end()) {
            Json fresh = new_alarm(store.settings(), now, when[i]);
            fresh["gcal_key"] = key;
            fresh["gcal_uid"] = occ.uid();
            fresh["category"] = "Meeting";
            fresh["priority"] = "High";
            alarms.push_back(std::move(fresh));
            // Entered at once, so that a second occurrence with the same key updates this alarm
            // instead of adding another.
            by_key.emplace(key, alarms.size() - 1);
            a = &alarms.back();
            ++counts.added;
        } else {
            a = &alarms[it->second];
            // The update below sets enabled to true, so a done alarm is skipped to keep it from
            // coming back. Its key already counts as seen.
            if (flag_of(*a, "done", false))
                continue;
            ++counts.updated;
        }
        (*a)["title"] = occ.title().empty() ? std::string("Calendar event") : occ.title();
        // With no details the leading line breaks are trimmed away below, and the text is the
        // origin line alone.
        std::string details = occ.details() + "\n\nFrom Google Calendar  \u2022  starts " +
                              format_time(occ.start, "%d %b, %I:%M %p");
        (*a)["details"] = std::string(trim(details));
        (*a)["location"] = occ.location();
        (*a)["date"] = format_date(when[i]);
        (*a)["time"] = format_hm(when[i]);
        (*a)["repeat"] = "Once";
        (*a)["enabled"] = true;
        // snooze_until stays: a meeting alarm snoozed at its ring must ring again.
    }

    Json kept = Json::array();
    for (auto& a : alarms) {
        auto key = text_of(a, "gcal_key");
        bool imported = key && !key->empty();
        bool snoozed = false;
        if (auto until = text_of(a, "snooze_until"))
            if (auto t = parse_iso(*until))
                snoozed = *t > now;
        // An imported alarm goes only if the feed lacks its key and it is neither done, snoozed to
        // a later time nor ringing. Events that began more than two minutes ago are no longer in
        // the parsed window, so their alarms end here too.
        if (imported && !seen.count(*key) && !flag_of(a, "done", false) && !snoozed &&
            !ringing.count(text_or(a, "id"))) {
            ++counts.removed;
            continue;
        }
        kept.push_back(std::move(a));
    }
    // Replaced after the loop, because the old array then holds moved-out elements.
    alarms = std::move(kept);

    store.settings()["gcal_last"] = format_time(now, "%d %b %Y, %I:%M %p");
    counts.saved = store.save();
    return counts;
}

int gcal_clear(Store& store, const std::set<std::string>& ringing) {
    Json& alarms = store.alarms();
    if (!alarms.is_array())
        return 0;
    Json kept = Json::array();
    int removed = 0;
    for (auto& a : alarms) {
        // Wider than the merge: done and snoozed imports go too, and only ringing alarms are
        // spared.
        if (is_set(a, "gcal_key") && !ringing.count(text_or(a, "id"))) {
            ++removed;
            continue;
        }
        kept.push_back(std::move(a));
    }
    alarms = std::move(kept);
    if (removed)
        store.save();
    return removed;
}

SyncCounts gcal_sync(Store& store, LocalDateTime now, const std::set<std::string>& ringing,
                     const FetchOptions& options) {
    std::string link = text_or(store.settings(), "gcal_url");
    if (trim(link).empty())
        throw FeedError("No calendar link set.");
    // Read before the download, so an unreadable setting fails without any network traffic.
    long long days = gcal_days_of(store.settings());
    auto occurrences = gcal_fetch(link, days, now, options);
    return gcal_merge(store, occurrences, now, ringing);
}

} // namespace tw
