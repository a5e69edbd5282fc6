// Mirrors a published calendar into one-time alarms: fetch and read on any thread,
// merge into the store on the UI thread.
#pragma once

#include "feed/ics.h"
#include "model/store.h"

#include <chrono>
#include <cstddef>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

// A sync that failed as a whole, before anything changed. The text never holds the link.
class FeedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One sync imports at most this many occurrences, the nearest first: a short rule
// must not fill the alarm list with ringing alarms.
inline constexpr size_t GCAL_MAX_IMPORTED = 2000;

struct SyncCounts {
    int added = 0, updated = 0, removed = 0;
    bool saved = true;        // false when the merged list could not be written
    bool cut = false;         // the feed held more than GCAL_MAX_IMPORTED occurrences
    bool too_complex = false; // the feed was too complex to read whole: nothing was removed
    bool operator==(const SyncCounts&) const = default;
};

struct FetchOptions {
    std::chrono::milliseconds timeout{25000}; // connecting, and each wait for data
    size_t max_bytes = size_t{64} << 20;
};

inline constexpr const char* FEED_USER_AGENT = "Tockwell";

// "{uid}@{YYYYMMDDTHHMM}": one occurrence of one event, whatever the lead.
std::string gcal_alarm_key(std::string_view uid, LocalDateTime start);

// Fetches the link and reads it with a window of days from now. Touches neither
// the store nor any window. Throws FeedError.
IcsRead gcal_fetch(std::string_view link, long long days, LocalDateTime now,
                   const FetchOptions& options = {});
// Reads a downloaded body as gcal_fetch does: bytes repaired to UTF-8, then the
// calendar with a window of days from now. Throws FeedError.
IcsRead gcal_read(std::string body, long long days, LocalDateTime now);

// The settings gcal_lead and gcal_days as whole numbers; FeedError when a
// hand-edited file holds something else.
long long gcal_lead_of(const Json& settings);
long long gcal_days_of(const Json& settings);

// Applies the occurrences (the nearest GCAL_MAX_IMPORTED of them) to the store's
// alarms, writes gcal_last and saves once. Alarms in `ringing` and alarms snoozed
// past now are never removed, and a sync keeps every snooze time. Throws FeedError
// before changing anything.
SyncCounts gcal_merge(Store& store, const std::vector<IcsOccurrence>& occurrences, LocalDateTime now,
                      const std::set<std::string>& ringing = {});
// The same for a whole read; a read that was cut short removes no alarm.
SyncCounts gcal_merge(Store& store, const IcsRead& read, LocalDateTime now,
                      const std::set<std::string>& ringing = {});

// Deletes every imported alarm except those ringing now; returns how many.
int gcal_clear(Store& store, const std::set<std::string>& ringing = {});

// A whole sync in the calling thread: settings, fetch, merge. Throws FeedError.
SyncCounts gcal_sync(Store& store, LocalDateTime now, const std::set<std::string>& ringing = {},
                     const FetchOptions& options = {});

} // namespace tw
