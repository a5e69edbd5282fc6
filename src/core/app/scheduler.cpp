/*
 * Finds which alarms are due and which one fires next. due_ids answers by reading the whole list,
 * while ScheduleIndex answers from sorted entries rebuilt when the list's revision changes. A sync
 * must come before due or next_after, because entries hold positions in the list as it was then.
 * Noted unanswered ids outlast rebuilds until forget_unanswered drops them; until then those
 * alarms count as due whatever their time, unless already ringing.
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
    // The revision alone decides, so a list edited without a new revision keeps its old entries.
    if (revision == revision_)
        return;
    revision_ = revision;
    rebuild(alarms);
}

void ScheduleIndex::sync_noting_unanswered(const Json& alarms, uint64_t revision) {
    revision_ = revision;
    noting_ = true;
    unanswered_ids_.clear();
    rebuild(alarms);
    noting_ = false;
    // Rare: once more by id, so that every place of a noted id is found, as in due_ids.
    if (!unanswered_ids_.empty())
        rebuild(alarms);
}

void ScheduleIndex::forget_unanswered() {
    // Both go: with the ids left behind, the next rebuild would add their entries again. ids_
    // stays, as due_from_ refers into it by position.
    unanswered_ids_.clear();
    unanswered_.clear();
}

void ScheduleIndex::rebuild(const Json& alarms) {
    ids_.clear();
    due_from_.clear();
    fires_.clear();
    unanswered_.clear();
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
        // Two stages: the record eight ahead is fetched first, and four records later it can be
        // read to fetch its members, 64 bytes at a time.
        if (auto* o = ahead(index + 8))
            __builtin_prefetch(o);
        if (auto* o = ahead(index + 4); o && !o->empty())
            for (size_t b = 0; b < o->size() * sizeof(*o->data()); b += 64)
                __builtin_prefetch(reinterpret_cast<const char*>(o->data()) + b);
        auto times = fire_times(a);
        if (times.due_from)
            if (auto id = text_of(a, "id")) {
                due_from_.push_back({*times.due_from, index, static_cast<uint32_t>(ids_.size())});
                ids_.push_back(std::move(*id));
            }
        if (noting_ || !unanswered_ids_.empty())
            note_unanswered(a, index);
        // next_after reads only time and index, so an alarm without an id still counts here and
        // the id slot is plain 0.
        if (times.enabled_set && times.next_fire)
            fires_.push_back({*times.next_fire, index, 0});
        ++index;
    }
    auto by_time = [](const Entry& x, const Entry& y) {
        // std::sort may reorder equal entries; the index keeps ties in list order, so next_after
        // gives the first of them.
        return x.at < y.at || (x.at == y.at && x.index < y.index);
    };
    std::sort(due_from_.begin(), due_from_.end(), by_time);
    std::sort(fires_.begin(), fires_.end(), by_time);
}

void ScheduleIndex::note_unanswered(const Json& a, uint32_t index) {
    try {
        auto id = text_of(a, "id");
        if (!id)
            return;
        if (noting_) {
            if (rang_unanswered(a))
                unanswered_ids_.insert(*id);
            return;
        }
        // With records 0 and 3 sharing an id and only 3 unanswered, the noting pass learns the id
        // too late for 0; this pass adds both.
        if (!unanswered_ids_.count(*id))
            return;
        unanswered_.push_back({LocalDateTime{}, index, static_cast<uint32_t>(ids_.size())});
        ids_.push_back(std::move(*id));
    } catch (const std::exception& e) {
        std::cerr << "Tockwell: scheduler failed on an alarm: " << e.what() << '\n';
    }
}

std::vector<std::string> ScheduleIndex::due(LocalDateTime ref, const std::set<std::string>& ringing) const {
    std::vector<const Entry*> hits;
    for (const auto& e : due_from_) {
        // Sorted by time, so the first later entry ends the search; one exactly at ref is due.
        if (e.at > ref)
            break;
        if (!ringing.count(ids_[e.id]))
            hits.push_back(&e);
    }
    for (const auto& e : unanswered_)
        if (!ringing.count(ids_[e.id]))
            hits.push_back(&e);
    // In list order, each place once (due by time and unanswered alike).
    std::sort(hits.begin(), hits.end(), [](const Entry* x, const Entry* y) { return x->index < y->index; });
    hits.erase(std::unique(hits.begin(), hits.end(),
                           [](const Entry* x, const Entry* y) { return x->index == y->index; }),
               hits.end());
    std::vector<std::string> out;
    for (const Entry* e : hits)
        out.push_back(ids_[e->id]);
    return out;
}

long ScheduleIndex::next_after(LocalDateTime t) const {
    // Strictly later: with fires at 9:00, 9:05 and 9:10 and t at 9:05, this lands on 9:10.
    auto it = std::upper_bound(fires_.begin(), fires_.end(), t,
                               [](LocalDateTime v, const Entry& e) { return v < e.at; });
    return it == fires_.end() ? -1 : static_cast<long>(it->index);
}

} // namespace tw
