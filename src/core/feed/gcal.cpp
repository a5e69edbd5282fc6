/*
 * Turns a published calendar feed into one-time alarms and keeps them in step with it. A sync
 * reads the settings, downloads the text, parses it into occurrences and merges those into the
 * store. The merge matches each occurrence to an alarm by the key saved in the alarm, then adds,
 * refreshes or drops alarms. Fetching and reading work on their arguments alone, while merging and
 * clearing change the store and must not run beside other users of it. Failures before the merge's
 * first change surface as FeedError; a failed save is reported in the counts.
 */
#include "feed/gcal.h"

#include "model/alarm_changes.h"
#include "model/rules.h"
#include "model/settings.h"
#include "model/text.h"
#include "model/text_format.h"
#include "platform/platform.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace tw {

using namespace std::chrono;

namespace {

// A setting read as a whole number: an integral number, or a text of digits.
long long whole_setting(const Json& settings, std::string_view key, const char* what) {
    auto it = settings.find(key);
    if (it == settings.end())
        return setting_default(key).get<long long>();
    if (auto n = int_of(settings, key))
        return *n;
    if (it->is_string()) {
        // Fifteen digits at most: more is no lead or span, however it is read.
        std::string_view s = trim(it->get_ref<const std::string&>());
        const bool sign = !s.empty() && (s[0] == '-' || s[0] == '+');
        // The sign does not count towards the fifteen: "-10" has size 3 and counts as 2 digits.
        if (s.size() - sign <= 15)
            if (auto v = parse_whole(s))
                return *v;
    }
    throw FeedError(std::string("The setting for ") + what + " is not a whole number.");
}

bool in_range(LocalDateTime t) {
    return t >= make_dt(1, 1, 1) && t <= make_dt(9999, 12, 31, 23, 59, 59);
}

} // namespace

// A start of 4 March 2025, 09:30 with uid "abc" gives "abc@20250304T0930". Seconds are left out,
// so two starts of one uid within the same minute share a key and end up as one alarm.
std::string gcal_alarm_key(std::string_view uid, LocalDateTime start) {
    return std::string(uid) + "@" + format_time(start, "%Y%m%dT%H%M");
}

long long gcal_lead_of(const Json& settings) {
    return whole_setting(settings, "gcal_lead", "the alarm lead");
}

long long gcal_days_of(const Json& settings) {
    return whole_setting(settings, "gcal_days", "the days to import");
}

IcsRead gcal_fetch(std::string_view link, long long days, LocalDateTime now, const FetchOptions& options) {
    std::string url(trim(link));
    if (url.empty())
        throw FeedError("No calendar link set.");
    if (url.starts_with("webcal://"))
        url = "https://" + url.substr(9);
    platform::HttpResult got = platform::http_get(url, FEED_USER_AGENT, options.timeout, options.max_bytes);
    if (!got.ok)
        throw FeedError(got.error);
    return gcal_read(std::move(got.body), days, now);
}

IcsRead gcal_read(std::string body, long long days, LocalDateTime now) {
    std::string text = utf8_lossy(body);
    // The raw download is released before parsing, so that a large feed is not held twice while
    // its occurrences are built.
    body.clear();
    body.shrink_to_fit();
    if (text.find("BEGIN:VCALENDAR") == std::string::npos)
        throw FeedError("That link did not return a calendar file.");
    try {
        return read_ics(text, days, now);
    } catch (const IcsError& e) {
        // Parser errors are rethrown as FeedError, so callers have a single type to catch for a
        // failed sync.
        throw FeedError(e.what());
    }
}

namespace {

// The nearest `cap` occurrences, in their feed order; all of them when they fit.
std::vector<const IcsOccurrence*> nearest(const std::vector<IcsOccurrence>& all, size_t cap) {
    // These point into `all`, which must outlive the result and stay unchanged.
    std::vector<const IcsOccurrence*> out;
    out.reserve(std::min(all.size(), cap));
    if (all.size() <= cap) {
        for (const auto& occ : all)
            out.push_back(&occ);
        return out;
    }
    std::vector<size_t> order(all.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto by_start = [&](size_t a, size_t b) {
        return all[a].utc < all[b].utc || (all[a].utc == all[b].utc && a < b);
    };
    // Puts the `cap` earliest starts in front without sorting the rest; the early return above
    // ensures that `cap` is a valid position. Sorting the surviving indices then restores feed
    // order: starts 30, 10, 20 with a cap of 2 keep indices 1 and 2. Equal starts are settled by
    // index, so the choice is repeatable.
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(cap), order.end(), by_start);
    order.resize(cap);
    std::sort(order.begin(), order.end());
    for (size_t i : order)
        out.push_back(&all[i]);
    return out;
}

SyncCounts merge(Store& store, const std::vector<IcsOccurrence>& all, bool complete, LocalDateTime now,
                 const std::set<std::string>& ringing) {
    const std::vector<const IcsOccurrence*> occurrences = nearest(all, GCAL_MAX_IMPORTED);
    long long lead = gcal_lead_of(store.settings());
    // Every alarm time first, so that a lead out of range fails before any change.
    std::vector<LocalDateTime> when;
    when.reserve(occurrences.size());
    for (const IcsOccurrence* occ_ptr : occurrences) {
        const IcsOccurrence& occ = *occ_ptr;
        // The plain bounds come first because a huge lead could overflow once minutes become
        // seconds. 5.3 billion minutes is roughly 10,000 years, more than the whole permitted
        // range. A negative lead is allowed and puts the alarm after the start.
        if (lead > 5'300'000'000LL || lead < -5'300'000'000LL || !in_range(occ.start - minutes{lead}))
            throw FeedError("The alarm lead of " + std::to_string(lead) + " minutes is out of range.");
        // The lead is taken from the instant: across a clock change it stays the lead.
        when.push_back(local_from_utc(occ.utc - minutes{lead}));
    }

    Json& alarms = store.alarms();
    if (!alarms.is_array())
        alarms = Json::array();
    // Holds positions, not pointers, because adding alarms can move the array's elements. If two
    // alarms carry the same key, the first one is found and updated.
    std::unordered_map<std::string, size_t> by_key;
    for (size_t i = 0; i < alarms.size(); ++i)
        if (auto key = text_of(alarms[i], "gcal_key"); key && !key->empty())
            by_key.emplace(*key, i);

    SyncCounts counts;
    counts.cut = occurrences.size() < all.size();
    counts.too_complex = !complete;
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < occurrences.size(); ++i) {
        const IcsOccurrence& occ = *occurrences[i];
        std::string key = gcal_alarm_key(occ.uid(), occ.start);
        // Recorded before the done check below, so a finished alarm still counts as present in the
        // feed.
        seen.insert(key);
        Json* a = nullptr;
        if (auto it = by_key.find(key); it == by_key.end()) {
            Json fresh = new_alarm(store.settings(), now, when[i]);
            fresh["gcal_key"] = key;
            fresh["gcal_uid"] = occ.uid();
            fresh["category"] = "Meeting";
            fresh["priority"] = "High";
            alarms.push_back(std::move(fresh));
            by_key.emplace(key, alarms.size() - 1);
            a = &alarms.back();
            ++counts.added;
        } else {
            a = &alarms[it->second];
            // A finished alarm is left as it is, and its key stops the same occurrence from being
            // added again.
            if (flag_of(*a, "done", false))
                continue;
            ++counts.updated;
        }
        const std::string details = occ.details() + "\n\nFrom Google Calendar  \u2022  starts " +
                                    format_time(occ.start, "%d %b, %I:%M %p");
        mark_imported(*a, {occ.title().empty() ? std::string("Calendar event") : occ.title(),
                           std::string(trim(details)), occ.location(), when[i]});
    }

    Json kept = Json::array();
    for (auto& a : alarms) {
        auto key = text_of(a, "gcal_key");
        bool imported = key && !key->empty();
        bool snoozed = false;
        // A snooze ending exactly at `now`, or one that cannot be parsed, gives no protection from
        // removal.
        if (auto until = text_of(a, "snooze_until"))
            if (auto t = parse_iso(*until))
                snoozed = *t > now;
        // A read cut short says nothing about the events it did not reach.
        if (complete && imported && !seen.count(*key) && !flag_of(a, "done", false) && !snoozed &&
            !ringing.count(text_or(a, "id"))) {
            ++counts.removed;
            continue;
        }
        kept.push_back(std::move(a));
    }
    alarms = std::move(kept);

    // Set before saving so that the time and the alarms are written together.
    store.settings()["gcal_last"] = format_time(now, "%d %b %Y, %I:%M %p");
    counts.saved = store.save();
    return counts;
}

} // namespace

SyncCounts gcal_merge(Store& store, const std::vector<IcsOccurrence>& occurrences, LocalDateTime now,
                      const std::set<std::string>& ringing) {
    return merge(store, occurrences, true, now, ringing);
}

SyncCounts gcal_merge(Store& store, const IcsRead& read, LocalDateTime now,
                      const std::set<std::string>& ringing) {
    return merge(store, read.occurrences, !read.too_complex, now, ringing);
}

int gcal_clear(Store& store, const std::set<std::string>& ringing) {
    Json& alarms = store.alarms();
    if (!alarms.is_array())
        return 0;
    Json kept = Json::array();
    int removed = 0;
    for (auto& a : alarms) {
        // Unlike a merge, this also removes finished and snoozed alarms, so a later sync can add
        // their occurrences afresh.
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
    std::string link = setting_text(store.settings(), "gcal_url");
    if (trim(link).empty())
        throw FeedError("No calendar link set.");
    // Read before the download, so an unreadable setting fails without a network request.
    long long days = gcal_days_of(store.settings());
    auto occurrences = gcal_fetch(link, days, now, options);
    return gcal_merge(store, occurrences, now, ringing);
}

} // namespace tw
