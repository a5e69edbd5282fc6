/*
 * Decides which alarms should ring and which comes next. due_ids checks each record afresh, while
 * ScheduleIndex turns the list into two time-sorted lists in sync and answers due and next_after
 * from them. Call sync first, with a new revision whenever the alarms change, or the answers
 * describe the old list.
 */
#include "app/scheduler.h"

#include "model/rules.h"

#include <algorithm>
#include <iostream>

namespace tw {

std::vector<std::string> due_ids(const Json& alarms, LocalDateTime ref, const std::set<std::string>& ringing,
                                 const std::set<std::string>& unanswered) {
    std::vector<std::string> out;
    for (const auto& a : alarms) {
        try {
            auto id = text_of(a, "id");
            if (!id || ringing.count(*id))
                continue;
            // An unanswered alarm is returned even when it isn't due now, unless it is already
            // ringing.
            if (is_due(a, ref) || unanswered.count(*id))
                out.push_back(*id);
        } catch (const std::exception& e) {
            // one bad record never stops the others
            std::cerr << "Tockwell: scheduler failed on an alarm: " << e.what() << '\n';
        }
    }
    return out;
}

void ScheduleIndex::sync(const Json& alarms, uint64_t revision) {
    if (revision == revision_)
        return;
    revision_ = revision;
    due_from_.clear();
    fires_.clear();
    size_t index = 0;
    for (const auto& a : alarms) {
        if (auto from = due_from(a))
            if (auto id = text_of(a, "id"))
                due_from_.push_back({*from, index, std::move(*id)});
        if (flag_of(a, "enabled", false))
            if (auto nf = next_fire(a))
                fires_.push_back({*nf, index, {}});
        // Skipped records count too, so index stays the position in the alarms array.
        ++index;
    }
    auto by_time = [](const Entry& x, const Entry& y) {
        return x.at < y.at || (x.at == y.at && x.index < y.index);
    };
    std::sort(due_from_.begin(), due_from_.end(), by_time);
    std::sort(fires_.begin(), fires_.end(), by_time);
}

std::vector<std::string> ScheduleIndex::due(LocalDateTime ref, const std::set<std::string>& ringing) const {
    std::vector<const Entry*> hits;
    for (const auto& e : due_from_) {
        // Entries are sorted by time, so the rest are later still. One exactly at ref counts as
        // due.
        if (e.at > ref)
            break;
        if (!ringing.count(e.id))
            hits.push_back(&e);
    }
    // Back to list order, the order due_ids gives.
    std::sort(hits.begin(), hits.end(), [](const Entry* x, const Entry* y) { return x->index < y->index; });
    std::vector<std::string> out;
    for (const Entry* e : hits)
        out.push_back(e->id);
    return out;
}

long ScheduleIndex::next_after(LocalDateTime t) const {
    // Strictly later than t: with fires at 09:00 and 09:30, asking at 09:00 finds 09:30. The
    // result is a list position, or -1.
    auto it = std::upper_bound(fires_.begin(), fires_.end(), t,
                               [](LocalDateTime v, const Entry& e) { return v < e.at; });
    return it == fires_.end() ? -1 : static_cast<long>(it->index);
}

} // namespace tw
