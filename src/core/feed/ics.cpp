#include "feed/ics.h"

#include "feed/recur.h"
#include "feed/zones.h"
#include "model/text.h"

#include <algorithm>
#include <unordered_map>

namespace tw {

using namespace std::chrono;

namespace {

constexpr long long DAY = 86400;
// More event times than any real calendar holds: a read stops there with an error
// rather than fill the memory (and the alarm list) from a hostile feed.
constexpr size_t MAX_OCCURRENCES = 100'000;
// What one conversion of a wall time to an instant costs, in walk candidates.
constexpr long long CONVERSION_WORK = 400;

long long sec(LocalDateTime t) {
    return t.time_since_epoch().count();
}
LocalDateTime at(long long s) {
    return LocalDateTime{seconds{s}};
}

long long day_number(int y, unsigned m, unsigned d) {
    return local_days{year{y} / month{m} / day{d}}.time_since_epoch().count();
}

bool is_leap(long long y) {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

unsigned month_length(long long y, unsigned m) {
    static constexpr unsigned len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : len[m - 1];
}

const long long MIN_T = sec(make_dt(1, 1, 1));
const long long MAX_T = sec(make_dt(9999, 12, 31, 23, 59, 59));

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != b[i])
            return false;
    return true;
}

// n decimal digits at s[pos]; nothing when any is not a digit.
std::optional<int> fixed_digits(std::string_view s, size_t pos, size_t n) {
    int v = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// "YYYYMMDD" at the start of s, a real date from year 1 on: its day number.
std::optional<long long> read_date8(std::string_view s) {
    auto y = fixed_digits(s, 0, 4), m = fixed_digits(s, 4, 2), d = fixed_digits(s, 6, 2);
    if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 ||
        static_cast<unsigned>(*d) > month_length(*y, static_cast<unsigned>(*m)))
        return std::nullopt;
    return day_number(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
}

// The UTC wall time of a local date-time (its own offset); the current offset when
// the platform cannot place it.
long long utc_of(LocalDateTime local) {
    if (auto u = utc_from_local(local))
        return u->time_since_epoch().count();
    return sec(local) - _utc_offset().count();
}

// Logical lines, one at a time; a line that was folded is joined in a buffer.
class LineReader {
public:
    explicit LineReader(std::string_view text) : t_(text) {}

    bool next(std::string_view& line) {
        if (done_)
            return false;
        std::string_view first = piece();
        if (pos_ >= t_.size() || (t_[pos_] != ' ' && t_[pos_] != '\t') || !ended_) {
            line = first;
            return true;
        }
        buf_.assign(first);
        while (ended_ && pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) {
            ++pos_;
            buf_.append(piece());
        }
        line = buf_;
        return true;
    }

private:
    // The text up to the next line end; moves past that end. The text after the
    // last line end is a piece too, possibly empty.
    std::string_view piece() {
        size_t b = pos_, i = pos_, n = t_.size();
        while (i < n && t_[i] != '\n' && t_[i] != '\r')
            ++i;
        std::string_view out = t_.substr(b, i - b);
        if (i >= n) {
            done_ = true;
            ended_ = false;
            pos_ = n;
        } else {
            pos_ = i + ((t_[i] == '\r' && i + 1 < n && t_[i + 1] == '\n') ? 2 : 1);
            ended_ = true;
        }
        return out;
    }

    std::string_view t_;
    size_t pos_ = 0;
    bool done_ = false;
    bool ended_ = false; // the last piece ended with a line end, so another follows
    std::string buf_;
};

// Replaces every two-character pattern by one character, left to right, in place.
void replace_pair(std::string& s, char a, char b, char to) {
    size_t r = s.find(a), w = r, n = s.size();
    while (r != std::string::npos && r < n) {
        if (r + 1 < n && s[r + 1] == b) {
            s[w++] = to;
            r += 2;
        } else {
            s[w++] = s[r++];
        }
        // Copy the stretch up to the next candidate as one block.
        size_t next = s.find(a, r);
        size_t end = next == std::string::npos ? n : next;
        if (w != r)
            std::copy(s.begin() + static_cast<std::ptrdiff_t>(r),
                      s.begin() + static_cast<std::ptrdiff_t>(end),
                      s.begin() + static_cast<std::ptrdiff_t>(w));
        w += end - r;
        r = next;
    }
    if (w != std::string::npos && w < n)
        s.resize(w);
}

// The value of parameter `name` in a parameter text such as
// ;TZID="(UTC-03:00) Brasilia";VALUE=DATE (quotes removed); nothing when absent.
std::optional<std::string_view> param(std::string_view params, std::string_view name) {
    size_t i = 0, n = params.size();
    while (i < n) {
        if (params[i] != ';') {
            ++i;
            continue;
        }
        size_t eq = i + 1;
        while (eq < n && params[eq] != '=' && params[eq] != ';')
            ++eq;
        if (eq >= n || params[eq] == ';') {
            i = eq;
            continue;
        }
        std::string_view key = trim(params.substr(i + 1, eq - i - 1));
        size_t b = eq + 1, e = b;
        std::string_view value;
        if (b < n && params[b] == '"') {
            e = params.find('"', b + 1);
            if (e == std::string_view::npos)
                e = n;
            value = params.substr(b + 1, e - b - 1);
            e = std::min(n, e + 1);
            while (e < n && params[e] != ';')
                ++e;
        } else {
            while (e < n && params[e] != ';')
                ++e;
            value = params.substr(b, e - b);
        }
        if (key.size() == name.size() && iequals(key, upper(name)))
            return value;
        i = e;
    }
    return std::nullopt;
}

// Where the name and parameters of a content line end: the first ":" outside quotes.
size_t value_colon(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return std::string_view::npos;
}

// How the wall times of one value or series become instants and local times.
struct Frame {
    enum Kind { Local, Utc, Zoned } kind = Local;
    std::shared_ptr<const Zone> zone;

    long long utc(long long t) const {
        return kind == Utc ? t : kind == Zoned ? utc_of_wall(*zone, t) : utc_of(at(t));
    }
    LocalDateTime local(long long t) const {
        return kind == Local ? at(t) : local_from_utc(sys_seconds{seconds{utc(t)}});
    }
    long long of_utc(long long u) const {
        return kind == Utc     ? u
               : kind == Zoned ? u + zone->offset_at(u)
                               : sec(local_from_utc(sys_seconds{seconds{u}}));
    }
};

// The zones of one read, each zone name resolved once however the TZID spells it.
class ZoneBook {
public:
    explicit ZoneBook(const std::vector<ZoneDefinition>& defs, RecurBudget* budget = nullptr)
        : defs_(defs), budget_(budget) {}

    Frame frame(const IcsTime& t) {
        if (t.utc)
            return {Frame::Utc, nullptr};
        std::string_view name = zone_name(t.tzid);
        if (name.empty())
            return {};
        auto it = zones_.find(std::string(name));
        if (it == zones_.end())
            it = zones_.emplace(std::string(name), resolve_zone(name, defs_, budget_)).first;
        return it->second ? Frame{Frame::Zoned, it->second} : Frame{};
    }
    LocalDateTime local(const IcsTime& t) { return frame(t).local(sec(t.wall)); }

private:
    const std::vector<ZoneDefinition>& defs_;
    RecurBudget* budget_;
    std::unordered_map<std::string, std::shared_ptr<const Zone>> zones_;
};

const std::vector<ZoneDefinition> NO_DEFINITIONS;

} // namespace

std::chrono::seconds _utc_offset() {
    auto utc = floor<seconds>(system_clock::now());
    return seconds{sec(local_from_utc(utc)) - utc.time_since_epoch().count()};
}

std::vector<std::string> _ics_unfold(std::string_view text) {
    std::vector<std::string> out;
    LineReader reader(text);
    std::string_view line;
    while (reader.next(line))
        out.emplace_back(line);
    return out;
}

std::string _ics_text(std::string_view value) {
    std::string s(value);
    if (s.find('\\') != std::string::npos) {
        replace_pair(s, '\\', 'n', '\n');
        replace_pair(s, '\\', 'N', '\n');
        replace_pair(s, '\\', ',', ',');
        replace_pair(s, '\\', ';', ';');
        replace_pair(s, '\\', '\\', '\\');
    }
    std::string_view t = trim(s);
    return std::string(t);
}

std::optional<IcsTime> _ics_time(std::string_view value, std::string_view params) {
    std::string_view v = trim(value);
    auto kind = param(params, "VALUE");
    // Eight digits are a date, with or without VALUE=DATE.
    bool date_only =
        (kind && iequals(trim(*kind), "DATE") && v.find('T') == std::string_view::npos) ||
        (v.size() == 8 && std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }));
    if (date_only) {
        auto d = read_date8(v);
        if (!d)
            return std::nullopt;
        return IcsTime{at(*d * DAY + 9 * 3600), false};
    }
    auto d = read_date8(v);
    auto h = fixed_digits(v, 9, 2), mi = fixed_digits(v, 11, 2), s = fixed_digits(v, 13, 2);
    if (!d || v.size() < 15 || v[8] != 'T' || !h || !mi || !s || *h > 23 || *mi > 59 || *s > 59)
        return std::nullopt;
    IcsTime t{at(*d * DAY + *h * 3600 + *mi * 60 + *s), v.ends_with('Z')};
    if (!t.utc)
        if (auto tz = param(params, "TZID"))
            t.tzid = std::string(trim(*tz).substr(0, 200));
    return t;
}

LocalDateTime _ics_datetime(std::string_view value, std::string_view params) {
    auto t = _ics_time(value, params);
    if (!t)
        throw IcsError("Unreadable date or time: " + std::string(trim(value).substr(0, 40)));
    ZoneBook book(NO_DEFINITIONS);
    return book.local(*t);
}

namespace {

bool listed(const std::vector<LocalDateTime>* sorted, LocalDateTime t) {
    return sorted && std::binary_search(sorted->begin(), sorted->end(), t);
}

struct Start {
    LocalDateTime local;
    long long utc;
    bool operator<(const Start& o) const { return local < o.local || (local == o.local && utc < o.utc); }
    bool operator==(const Start& o) const { return local == o.local && utc == o.utc; }
};

// The occurrences of a rule inside [lo, horizon] (local), without the excluded
// local date-times (the event's own, and the moved occurrences shared by every
// event of its UID), ascending. The rule recurs in the frame of its start: the
// start's zone, UTC, or local wall time; each occurrence is converted at its own
// instant. Stops early once it holds more than `limit`. With `hourly_at_most`, a
// series that repeats more often than hourly keeps at most one occurrence an hour
// (each at least an hour after the one before).
std::vector<Start> expand(const IcsTime& start, std::string_view rule_text, LocalDateTime lo,
                          LocalDateTime horizon, const std::vector<LocalDateTime>* excluded,
                          const std::vector<LocalDateTime>* moved, ZoneBook& book, size_t limit,
                          RecurBudget& budget, bool hourly_at_most) {
    RecurRule r = parse_recur(rule_text);
    const bool sub_hourly = hourly_at_most && (r.freq == RecurFreq::Secondly ||
                                               r.freq == RecurFreq::Minutely || r.freq == RecurFreq::Hourly);
    Frame f = book.frame(start);

    // The window in the frame of the start; another frame differs from local time
    // by less than two days, and each occurrence is checked again in local time.
    long long s = sec(start.wall), from_f = sec(lo), to_f = sec(horizon);
    if (f.kind != Frame::Local) {
        from_f -= 2 * DAY;
        to_f += 2 * DAY;
    }
    std::optional<long long> until_f;
    if (!r.until.empty()) {
        std::optional<IcsTime> u = _ics_time(r.until, "");
        if (u && trim(r.until).size() == 8) // a bare date ends the series at the end of that day
            u->wall += seconds{DAY - 1 - 9 * 3600};
        if (u)
            until_f = u->utc ? f.of_utc(sec(u->wall)) : f.kind == Frame::Utc ? utc_of(u->wall) : sec(u->wall);
    }

    std::vector<Start> out;
    std::optional<long long> kept; // the last occurrence taken, in the frame
    recur_walk(
        r, s, until_f, from_f, to_f,
        [&](long long t) {
            if (t < from_f || (sub_hourly && kept && t - *kept < 3600))
                return true;
            long long u = f.utc(t);
            LocalDateTime local = f.kind == Frame::Local ? at(t) : local_from_utc(sys_seconds{seconds{u}});
            // Converting asks the system's zone data, which is dear: the occurrences
            // kept are bounded by `limit`, the ones dropped weigh on the budget.
            if (local < lo || local > horizon || listed(excluded, local) || listed(moved, local))
                return budget.spend(CONVERSION_WORK);
            kept = t;
            out.push_back({local, u});
            return out.size() <= limit;
        },
        budget);
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

std::vector<LocalDateTime> _rrule_dates(const IcsTime& start, std::string_view rule, LocalDateTime horizon,
                                        const std::vector<LocalDateTime>& exdates,
                                        std::optional<LocalDateTime> from) {
    std::vector<LocalDateTime> excluded(exdates);
    std::sort(excluded.begin(), excluded.end());
    ZoneBook book(NO_DEFINITIONS);
    LocalDateTime lo = from ? *from : LocalDateTime{seconds{MIN_T}};
    std::vector<LocalDateTime> out;
    RecurBudget budget(RECUR_MAX_WORK);
    for (const Start& s :
         expand(start, rule, lo, horizon, &excluded, nullptr, book, MAX_OCCURRENCES, budget, false))
        out.push_back(s.local);
    return out;
}

namespace {

struct Event {
    std::shared_ptr<const IcsEventText> text;
    std::optional<IcsTime> start;
    std::string rrule;
    std::vector<IcsTime> exdates, rdates;
    bool cancelled = false;
    std::optional<IcsTime> recurrence_id;
};

struct Working {
    IcsEventText text;
    Event ev;
};

// Each piece of a comma list as a date or date-time; periods ("start/end") by their start.
void read_times(std::string_view params, std::string_view value, std::vector<IcsTime>& out) {
    size_t b = 0;
    while (b <= value.size()) {
        size_t e = value.find(',', b);
        if (e == std::string_view::npos)
            e = value.size();
        std::string_view piece = value.substr(b, e - b);
        piece = piece.substr(0, piece.find('/'));
        if (auto t = _ics_time(piece, params))
            out.push_back(std::move(*t));
        b = e + 1;
    }
}

void read_property(Working& w, std::string_view name, std::string_view params, std::string_view value) {
    Event& ev = w.ev;
    if (iequals(name, "UID")) {
        w.text.uid = trim(value);
    } else if (iequals(name, "SUMMARY")) {
        w.text.title = _ics_text(value);
    } else if (iequals(name, "DESCRIPTION")) {
        w.text.details = _ics_text(value);
    } else if (iequals(name, "LOCATION")) {
        w.text.location = _ics_text(value);
    } else if (iequals(name, "DTSTART")) {
        if (auto t = _ics_time(value, params))
            ev.start = t;
    } else if (iequals(name, "RRULE")) {
        ev.rrule = trim(value);
    } else if (iequals(name, "EXDATE")) {
        read_times(params, value, ev.exdates);
    } else if (iequals(name, "RDATE")) {
        read_times(params, value, ev.rdates);
    } else if (iequals(name, "STATUS")) {
        if (iequals(trim(value), "CANCELLED"))
            ev.cancelled = true;
    } else if (iequals(name, "RECURRENCE-ID")) {
        if (auto t = _ics_time(value, params))
            ev.recurrence_id = t;
    }
}

// "+0100", "-0500", "+053000" in seconds.
std::optional<long long> read_offset(std::string_view v) {
    v = trim(v);
    if (v.size() != 5 && v.size() != 7)
        return std::nullopt;
    if (v[0] != '+' && v[0] != '-')
        return std::nullopt;
    auto h = fixed_digits(v, 1, 2), m = fixed_digits(v, 3, 2);
    auto s = v.size() == 7 ? fixed_digits(v, 5, 2) : std::optional<int>(0);
    if (!h || !m || !s || *h > 23 || *m > 59 || *s > 59)
        return std::nullopt;
    return (*h * 3600LL + *m * 60 + *s) * (v[0] == '-' ? -1 : 1);
}

// Reads the VTIMEZONE components of a feed, which it may give for its TZIDs.
class ZoneReader {
public:
    // True when the line belonged to a zone definition.
    bool line(std::string_view line) {
        if (!zone_) {
            if (!line.starts_with("BEGIN:VTIMEZONE"))
                return false;
            zone_.emplace();
            return true;
        }
        size_t colon = value_colon(line);
        if (colon == std::string_view::npos)
            return true;
        std::string_view head = line.substr(0, colon), value = trim(line.substr(colon + 1));
        size_t semi = head.find(';');
        std::string_view name = head.substr(0, semi);
        if (iequals(name, "BEGIN")) {
            if (iequals(value, "STANDARD") || iequals(value, "DAYLIGHT"))
                part_.emplace();
        } else if (iequals(name, "END")) {
            if (iequals(value, "VTIMEZONE")) {
                if (defs.size() < MAX_ZONES && !zone_->tzid.empty())
                    defs.push_back(std::move(*zone_));
                zone_.reset();
                part_.reset();
            } else if (part_ && (iequals(value, "STANDARD") || iequals(value, "DAYLIGHT"))) {
                if (part_ok_() && zone_->parts.size() < MAX_PARTS)
                    zone_->parts.push_back(std::move(part_->p));
                part_.reset();
            }
        } else if (!part_) {
            if (iequals(name, "TZID"))
                zone_->tzid = std::string(value.substr(0, 200));
        } else if (iequals(name, "DTSTART")) {
            if (auto t = _ics_time(value, ""))
                part_->start = sec(t->wall);
        } else if (iequals(name, "TZOFFSETFROM")) {
            part_->from = read_offset(value);
        } else if (iequals(name, "TZOFFSETTO")) {
            part_->to = read_offset(value);
        } else if (iequals(name, "RRULE")) {
            part_->p.rrule = std::string(value.substr(0, 1000));
        } else if (iequals(name, "RDATE")) {
            std::vector<IcsTime> times;
            read_times("", value, times);
            for (size_t i = 0; i < times.size() && part_->p.rdates.size() < MAX_PARTS; ++i)
                part_->p.rdates.push_back(sec(times[i].wall));
        }
        return true;
    }

    std::vector<ZoneDefinition> defs;

private:
    // More than any real zone or feed has.
    static constexpr size_t MAX_ZONES = 200, MAX_PARTS = 50;
    struct Part {
        ZoneObservance p;
        std::optional<long long> start, from, to;
    };
    bool part_ok_() {
        if (!part_->start || !part_->to)
            return false;
        part_->p.start = *part_->start;
        part_->p.offset_to = *part_->to;
        part_->p.offset_from = part_->from ? *part_->from : *part_->to;
        return true;
    }
    std::optional<ZoneDefinition> zone_;
    std::optional<Part> part_;
};

IcsRead read(std::string_view text, long long days, LocalDateTime now, bool hourly_at_most) {
    long long n = sec(now);
    if (days > (MAX_T - n) / DAY || days < (MIN_T - n) / DAY)
        throw IcsError("A calendar window of " + std::to_string(days) + " days cannot be represented.");
    LocalDateTime horizon = now + seconds{days * DAY};
    LocalDateTime window_start = now - minutes{2};

    std::vector<Event> events;
    ZoneReader zones;
    std::optional<Working> cur;
    size_t nested = 0; // depth of components inside the event, whose lines are not the event's
    LineReader reader(text);
    std::string_view line;
    while (reader.next(line)) {
        if (line.starts_with("BEGIN:VEVENT")) {
            cur.emplace();
            nested = 0;
            continue;
        }
        if (line.starts_with("END:VEVENT")) {
            if (cur && (cur->ev.start || cur->ev.recurrence_id)) {
                cur->ev.text = std::make_shared<const IcsEventText>(std::move(cur->text));
                events.push_back(std::move(cur->ev));
            }
            cur.reset();
            continue;
        }
        if (!cur) {
            zones.line(line);
            continue;
        }
        size_t colon = value_colon(line);
        if (colon == std::string_view::npos)
            continue;
        std::string_view head = line.substr(0, colon), value = line.substr(colon + 1);
        size_t semi = head.find(';');
        std::string_view name = head.substr(0, semi);
        std::string_view params = semi == std::string_view::npos ? std::string_view{} : head.substr(semi);
        if (iequals(name, "BEGIN")) {
            ++nested;
        } else if (iequals(name, "END")) {
            if (nested)
                --nested;
        } else if (!nested) {
            read_property(*cur, name, params, value);
        }
    }

    RecurBudget budget(ICS_BASE_WORK + ICS_WORK_PER_BYTE * static_cast<long long>(text.size()));
    ZoneBook book(zones.defs, &budget);
    // A moved or cancelled occurrence is published as an event of its own with the
    // series' UID and RECURRENCE-ID: it replaces the series' occurrence at that time.
    std::unordered_map<std::string, std::vector<LocalDateTime>> moved;
    for (const auto& ev : events)
        if (ev.recurrence_id && !ev.text->uid.empty())
            moved[ev.text->uid].push_back(book.local(*ev.recurrence_id));
    for (auto& [uid, times] : moved)
        std::sort(times.begin(), times.end());

    std::vector<IcsOccurrence> out;
    std::vector<LocalDateTime> excluded;
    for (auto& ev : events) {
        if (ev.cancelled || !ev.start)
            continue;
        const std::vector<LocalDateTime>* replaced = nullptr;
        if (!ev.recurrence_id && !ev.text->uid.empty())
            if (auto it = moved.find(ev.text->uid); it != moved.end())
                replaced = &it->second;
        excluded.clear();
        for (const IcsTime& t : ev.exdates)
            excluded.push_back(book.local(t));
        std::sort(excluded.begin(), excluded.end());
        size_t room = MAX_OCCURRENCES + 1 - std::min(out.size(), MAX_OCCURRENCES);

        std::vector<Start> starts;
        if (ev.rrule.empty() || ev.recurrence_id) {
            Frame f = book.frame(*ev.start);
            long long u = f.utc(sec(ev.start->wall));
            starts.push_back(
                {f.kind == Frame::Local ? ev.start->wall : local_from_utc(sys_seconds{seconds{u}}), u});
            if (!ev.recurrence_id &&
                (listed(&excluded, starts[0].local) || listed(replaced, starts[0].local)))
                starts.clear();
        } else {
            starts = expand(*ev.start, ev.rrule, window_start, horizon, &excluded, replaced, book, room,
                            budget, hourly_at_most);
        }
        // Extra dates of the series, each in its own zone.
        for (const IcsTime& t : ev.rdates) {
            Frame f = book.frame(t);
            long long u = f.utc(sec(t.wall));
            LocalDateTime local = f.kind == Frame::Local ? t.wall : local_from_utc(sys_seconds{seconds{u}});
            if (!listed(&excluded, local) && !listed(replaced, local))
                starts.push_back({local, u});
        }
        if (!ev.rdates.empty()) {
            std::sort(starts.begin(), starts.end());
            starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        }
        for (const Start& s : starts) {
            if (s.local < window_start || s.local > horizon)
                continue;
            out.push_back({ev.text, s.local, sys_seconds{seconds{s.utc}}});
        }
        if (out.size() > MAX_OCCURRENCES)
            throw IcsError("The calendar lists more than " + std::to_string(MAX_OCCURRENCES) +
                           " event times in the window.");
    }
    return {std::move(out), budget.cut()};
}

} // namespace

IcsRead read_ics(std::string_view text, long long days, LocalDateTime now) {
    return read(text, days, now, true);
}

std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days, LocalDateTime now) {
    return read(text, days, now, false).occurrences;
}

std::vector<IcsOccurrence> parse_ics(std::string_view text, long long days) {
    return parse_ics(text, days, now());
}

} // namespace tw
