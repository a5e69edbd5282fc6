/*
 * Decides which alarms must ring at a given time and which one fires next. due_ids asks the rules
 * about each record, while ScheduleIndex answers from two arrays sorted by time. Those are rebuilt
 * in sync, so after a change of the list sync has to run before due and next_after.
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
    // revision_ starts at UINT64_MAX, so the first call with any other number builds the index.
    if (revision == revision_)
        return;
    revision_ = revision;
    ids_.clear();
    due_from_.clear();
    fires_.clear();
    const auto* list = alarms.get_ptr<const Json::array_t*>();
    if (!list)
        return;
    // Records live in separate allocations, so reading them is bound by memory
    // latency; ask for the next ones while this one is read.
    auto ahead = [&](size_t i) -> const Json::object_t* {
        return i < list->size() ? (*list)[i].get_ptr<const Json::object_t*>() : nullptr;
    };
    uint32_t index = 0;
    for (const auto& a : *list) {
        // The object itself is fetched eight records ahead, so that four records later its size
        // and data pointer can be read and its entries fetched in 64-byte steps.
        if (auto* o = ahead(index + 8))
            __builtin_prefetch(o);
        if (auto* o = ahead(index + 4); o && !o->empty())
            for (size_t b = 0; b < o->size() * sizeof(*o->data()); b += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(o->data()) + b);
        auto times = fire_times(a);
        if (times.due_from)
            if (auto id = text_of(a, "id")) {
                // index is the place in the list, id the place in ids_. They drift apart when a
                // record is skipped: if record 0 has no due time, record 1 gets index 1 and id 0.
                due_from_.push_back({*times.due_from, index, static_cast<uint32_t>(ids_.size())});
                ids_.push_back(std::move(*id));
            }
        if (times.enabled_set && times.next_fire)
            fires_.push_back({*times.next_fire, index, 0});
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
        if (e.at > ref)
            break;
        if (!ringing.count(ids_[e.id]))
            hits.push_back(&e);
    }
    // due_from_ is in time order, but the ids are promised in list order.
    std::sort(hits.begin(), hits.end(), [](const Entry* x, const Entry* y) { return x->index < y->index; });
    std::vector<std::string> out;
    for (const Entry* e : hits)
        out.push_back(ids_[e->id]);
    return out;
}

long ScheduleIndex::next_after(LocalDateTime t) const {
    // upper_bound passes over entries equal to t: with firings at 8:00 and 9:00 and t at 8:00, it
    // finds 9:00.
    auto it = std::upper_bound(fires_.begin(), fires_.end(), t,
                               [](LocalDateTime v, const Entry& e) { return v < e.at; });
    return it == fires_.end() ? -1 : static_cast<long>(it->index);
}

} // namespace tw
