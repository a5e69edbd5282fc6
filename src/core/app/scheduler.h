#pragma once

#include "model/records.h"
#include "model/time.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace tw {

// Ids of the alarms that must start ringing at ref, in list order: due by the
// rules (or rung but never answered, on the first tick after start), and not
// ringing already.
std::vector<std::string> due_ids(const Json& alarms, LocalDateTime ref, const std::set<std::string>& ringing,
                                 const std::set<std::string>& unanswered);

// What both one-second loops need, computed once per change of the alarm list
// instead of every second: an alarm that is not due now becomes due exactly at
// its next firing time, and stays due until the record changes.
class ScheduleIndex {
public:
    // Rebuilds when the store's revision moved on.
    void sync(const Json& alarms, uint64_t revision);
    // The first sync at start, in the same pass noting the alarms that rang and were
    // never answered (rang_unanswered): due() rings those too until forget_unanswered().
    void sync_noting_unanswered(const Json& alarms, uint64_t revision);
    void forget_unanswered();
    // The ids due at ref, in list order: the same answer as due_ids with the noted
    // unanswered ids as its unanswered set.
    std::vector<std::string> due(LocalDateTime ref, const std::set<std::string>& ringing) const;
    // The earliest enabled alarm firing strictly after t: its index in the list, or -1.
    long next_after(LocalDateTime t) const;

private:
    // Small and flat so that sorting 10,000 of them is cheap; the ids wait in ids_.
    struct Entry {
        LocalDateTime at;
        uint32_t index;
        uint32_t id; // position in ids_
    };
    void rebuild(const Json& alarms);
    void note_unanswered(const Json& a, uint32_t index);

    uint64_t revision_ = UINT64_MAX;
    bool noting_ = false;
    std::set<std::string> unanswered_ids_; // as noted at start, kept over rebuilds
    std::vector<Entry> unanswered_;        // where they stand in the list now
    std::vector<std::string> ids_;
    std::vector<Entry> due_from_; // by time, then list order
    std::vector<Entry> fires_;    // enabled (explicitly) alarms by next firing, then list order
};

} // namespace tw
