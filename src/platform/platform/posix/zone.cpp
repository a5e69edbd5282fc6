// Time zones from the system's zoneinfo files (TZif, RFC 8536), read directly so
// that any thread may ask for any zone without touching the process's TZ.
#include "platform/posix/tzif.h"

#include "platform/civil_days.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tw::platform {

namespace {

constexpr long long DAY = 86400;
// Real zone files are a few kilobytes.
constexpr std::streamsize MAX_TZIF = 1 << 20;

using civil::days_from_civil;
using civil::floor_div;
using civil::is_leap;
using civil::year_of;

// The daylight-saving rule of a POSIX TZ string ("CET-1CEST,M3.5.0,M10.5.0/3"),
// which zone files carry for the times after their last transition.
struct PosixRule {
    // POSIX writes offsets as hours west, so read_posix_rule flips the sign: "CET-1" is stored as
    // 3600.
    long long std_off = 0, dst_off = 0; // seconds east of UTC
    bool has_dst = false;
    struct When {
        // For 'J' and 'D' only a is used, as the day; for 'M', a is the month, b the week (5 means
        // the last) and c the weekday with Sunday as 0.
        char kind = 'M'; // 'J' (1-365, no 29 Feb), 'D' (0-365), 'M' (month.week.day)
        int a = 0, b = 0, c = 0;
        // Seconds after local midnight; 7200 is 02:00, which holds when the rule gives no time.
        long long time = 7200;
    } start, end;

    // The local day number of `w` in year y.
    static long long day_of(const When& w, long long y) {
        // 'J' days skip 29 February, so day 60 is 1 March in every year; in a leap year the days
        // from 60 on move by one.
        if (w.kind == 'J')
            return days_from_civil(y, 1, 1) + w.a - 1 + (is_leap(y) && w.a >= 60 ? 1 : 0);
        if (w.kind == 'D')
            return days_from_civil(y, 1, 1) + w.a;
        long long first = days_from_civil(y, static_cast<unsigned>(w.a), 1);
        // Day 0, 1 January 1970, was a Thursday, hence the 4. The added 7 keeps days before 1970
        // from giving a negative remainder: day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
        int wd_first = static_cast<int>(((first % 7) + 7 + 4) % 7); // Sunday = 0
        // The first wanted weekday of the month, then whole weeks on. Week 5 may overshoot and is
        // stepped back below: for M10.5.0 in 2024, 1 October is a Tuesday (2), so d is first + 5 +
        // 28 = first + 33, past the 31 days, and becomes first + 26, 27 October.
        long long d = first + (w.c - wd_first + 7) % 7 + (w.b - 1) * 7;
        static constexpr int len[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int mlen = len[w.a - 1] + (w.a == 2 && is_leap(y) ? 1 : 0);
        while (d >= first + mlen)
            d -= 7;
        return d;
    }

    long long offset_at(long long utc) const {
        if (!has_dst)
            return std_off;
        // The year is that of local standard time: at std_off 3600, 23:30 UTC on 31 December
        // already belongs to the next year.
        long long y = year_of(floor_div(utc + std_off, DAY));
        // Each change is given in the local time in force just before it, so the start is taken
        // back by the standard offset and the end by the daylight one. With 3600 and 7200, a start
        // at 02:00 and an end at 03:00 both fall at 01:00 UTC.
        long long s = day_of(start, y) * DAY + start.time - std_off;
        long long e = day_of(end, y) * DAY + end.time - dst_off;
        // South of the equator the start comes later in the year than the end, so daylight time
        // runs over New Year and is everything outside [e, s).
        bool dst = s < e ? (utc >= s && utc < e) : !(utc >= e && utc < s);
        return dst ? dst_off : std_off;
    }
};

// A cursor over a view of the text, which must outlive it. A failed read does not move the cursor
// back, so the caller has to give up on the whole string.
class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}
    bool at_end() const { return i_ >= s_.size(); }
    char peek() const { return at_end() ? '\0' : s_[i_]; }
    bool eat(char c) {
        if (peek() != c)
            return false;
        ++i_;
        return true;
    }
    // Steps over a zone abbreviation without keeping it. The <...> form takes any characters up to
    // '>', so it can hold digits and signs such as <+03>; the bare form needs at least three
    // letters.
    bool name() {
        if (eat('<')) {
            while (!at_end() && s_[i_] != '>')
                ++i_;
            return eat('>');
        }
        size_t b = i_;
        while (!at_end() && ((s_[i_] >= 'A' && s_[i_] <= 'Z') || (s_[i_] >= 'a' && s_[i_] <= 'z')))
            ++i_;
        return i_ - b >= 3;
    }
    // Stops after max_digits and leaves further digits unread; the small limits its callers pass
    // also keep out from overflowing.
    bool number(int& out, int max_digits) {
        size_t b = i_;
        out = 0;
        while (!at_end() && s_[i_] >= '0' && s_[i_] <= '9' && i_ - b < static_cast<size_t>(max_digits))
            out = out * 10 + (s_[i_++] - '0');
        return i_ > b;
    }
    // [+-]hh[:mm[:ss]] in seconds.
    bool hms(long long& out) {
        // The sign covers the whole value: "-3:30" gives -12600.
        bool neg = eat('-');
        if (!neg)
            eat('+');
        int h = 0, m = 0, sec = 0;
        if (!number(h, 3))
            return false;
        if (eat(':') && !number(m, 2))
            return false;
        // The comma operator steps over the colon first, so digits must follow it.
        if (peek() == ':' && (++i_, !number(sec, 2)))
            return false;
        out = (h * 3600LL + m * 60 + sec) * (neg ? -1 : 1);
        return true;
    }
    bool when(PosixRule::When& w) {
        if (eat('J')) {
            w.kind = 'J';
            if (!number(w.a, 3) || w.a < 1 || w.a > 365)
                return false;
        } else if (eat('M')) {
            w.kind = 'M';
            // These ranges are what lets day_of index its month table with a - 1 unchecked; c
            // cannot be negative, as number reads digits only.
            if (!number(w.a, 2) || !eat('.') || !number(w.b, 1) || !eat('.') || !number(w.c, 1) || w.a < 1 ||
                w.a > 12 || w.b < 1 || w.b > 5 || w.c > 6)
                return false;
        } else {
            w.kind = 'D';
            if (!number(w.a, 3) || w.a > 365)
                return false;
        }
        w.time = 7200;
        // Without a '/' the time stays 02:00; "/3" makes it 10800.
        return !eat('/') || hms(w.time);
    }

private:
    std::string_view s_;
    size_t i_ = 0;
};

// Accepts the string only as a whole. "CET-1CEST,M3.5.0,M10.5.0/3" gives std_off 3600, dst_off
// 7200 and both change days; a daylight name without its two rules is refused.
std::optional<PosixRule> read_posix_rule(std::string_view tz) {
    Parser p(tz);
    PosixRule r;
    long long off = 0;
    if (!p.name() || !p.hms(off))
        return std::nullopt;
    r.std_off = -off;
    if (p.at_end())
        return r;
    if (!p.name())
        return std::nullopt;
    r.has_dst = true;
    // Daylight time is one hour ahead of standard unless an offset of its own follows the name.
    r.dst_off = r.std_off + 3600;
    if (p.peek() != ',' && !p.at_end()) {
        if (!p.hms(off))
            return std::nullopt;
        r.dst_off = -off;
    }
    if (!p.eat(',') || !p.when(r.start) || !p.eat(',') || !p.when(r.end) || !p.at_end())
        return std::nullopt;
    return r;
}

// Filled by read_tzif and then handed out as const; offset_at changes nothing, so threads can
// share one zone without a lock. times and offsets have the same length, and times is strictly
// ascending, which the binary search relies on.
class TzifZone final : public TimeZone {
public:
    std::vector<long long> times;   // transitions, ascending
    std::vector<long long> offsets; // the offset from each transition on
    long long first_offset = 0;     // before the first transition
    std::optional<PosixRule> tail;  // after the last one

    long long offset_at(long long utc) const override {
        // The footer's rule takes over from the last transition itself, or for all times when
        // there are none. Without a rule, the last known offset goes on.
        if (times.empty() || utc >= times.back()) {
            if (tail)
                return tail->offset_at(utc);
            return times.empty() ? first_offset : offsets.back();
        }
        // Finds the first transition later than utc; the one before it is in force. With times
        // 100, 200, 300 and utc 200, it points at 300 and offsets[1] is returned, so a transition
        // counts from its own second.
        auto it = std::upper_bound(times.begin(), times.end(), utc);
        if (it == times.begin())
            return first_offset;
        return offsets[static_cast<size_t>(it - times.begin() - 1)];
    }
};

// The name becomes part of a file path, so it may not be absolute or contain empty parts, and the
// dot is not among its allowed characters.
bool plain_zone_name(std::string_view n) {
    if (n.empty() || n.size() > 128 || n.front() == '/' || n.front() == '-')
        return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '+' || c == '-' || c == '/'))
            return false;
    return n.find("//") == std::string_view::npos && !n.ends_with('/');
}

// The casts to unsigned char keep bytes above 0x7f from being sign-extended into the higher ones.
// The caller must have checked that at + 4 lies within b.
uint32_t be32(const std::string& b, size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

long long be64(const std::string& b, size_t at) {
    return static_cast<long long>(static_cast<uint64_t>(be32(b, at)) << 32 | be32(b, at + 4));
}

} // namespace

std::shared_ptr<const TimeZone> read_tzif(const std::string& b) {
    if (b.size() < 44 || b.compare(0, 4, "TZif") != 0)
        return nullptr;
    // The six counts start at byte 20 of a header, after the magic, the version and the reserved
    // bytes, and end at byte 44, where the data begins.
    auto counts = [&](size_t at, uint64_t c[6]) {
        for (int i = 0; i < 6; ++i)
            c[i] = be32(b, at + 20 + 4 * static_cast<size_t>(i));
    };
    uint64_t c[6]; // isutcnt, isstdcnt, leapcnt, timecnt, typecnt, charcnt
    counts(0, c);
    size_t pos = 44, tsize = 4;
    // From version 2 on, the first block repeats the data with 32-bit times for old readers. It is
    // skipped by its computed size, and the second header and its 64-bit times are used instead.
    if (b[4] >= '2') {
        pos += c[3] * 4 + c[3] + c[4] * 6 + c[5] + c[2] * 8 + c[1] + c[0];
        if (pos + 44 > b.size() || b.compare(pos, 4, "TZif") != 0)
            return nullptr;
        counts(pos, c);
        pos += 44;
        tsize = 8;
    }
    uint64_t timecnt = c[3], typecnt = c[4];
    // Worked out in 64 bits, where six 32-bit counts times at most 12 cannot wrap round, so the
    // comparison with the file size holds for absurd counts too.
    uint64_t need = timecnt * tsize + timecnt + typecnt * 6 + c[5] + c[2] * (tsize + 4) + c[1] + c[0];
    // Type 0 is needed for first_offset, and a one-byte index cannot reach beyond 256 types.
    if (typecnt == 0 || typecnt > 256 || pos + need > b.size())
        return nullptr;
    auto z = std::make_shared<TzifZone>();
    size_t idx_at = pos + timecnt * tsize, type_at = idx_at + timecnt;
    auto type_offset = [&](size_t t) {
        return static_cast<long long>(static_cast<int32_t>(be32(b, type_at + 6 * t)));
    };
    for (uint64_t i = 0; i < timecnt; ++i) {
        long long t = tsize == 8 ? be64(b, pos + i * 8) : static_cast<int32_t>(be32(b, pos + i * 4));
        size_t type = static_cast<unsigned char>(b[idx_at + i]);
        // Refuses an index outside the type table, and times that repeat or go back, which would
        // break the search in offset_at.
        if (type >= typecnt || (!z->times.empty() && t <= z->times.back()))
            return nullptr;
        z->times.push_back(t);
        z->offsets.push_back(type_offset(type));
    }
    z->first_offset = type_offset(0);
    if (tsize == 8) {
        // The footer is the rule between two newlines. When it is absent, empty or not understood,
        // tail stays empty and the zone is still returned.
        size_t footer = pos + need;
        if (footer < b.size() && b[footer] == '\n') {
            size_t end = b.find('\n', footer + 1);
            if (end != std::string::npos && end > footer + 1)
                z->tail = read_posix_rule(std::string_view(b).substr(footer + 1, end - footer - 1));
        }
    }
    return z;
}

std::shared_ptr<const TimeZone> system_time_zone(std::string_view name) {
    if (!plain_zone_name(name))
        return nullptr;
    // No part of the name may climb out of the zoneinfo folder.
    size_t b = 0;
    while (b <= name.size()) {
        size_t e = name.find('/', b);
        if (e == std::string_view::npos)
            e = name.size();
        if (name.substr(b, e - b) == "." || name.substr(b, e - b) == "..")
            return nullptr;
        b = e + 1;
    }
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const TimeZone>> cache;
    std::string key(name);
    {
        // Held for the lookup only, so a slow disk does not stall other threads. Two threads may
        // then read the same file; emplace keeps the first result.
        std::lock_guard lock(mutex);
        if (auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    auto dir = env("TZDIR");
    std::filesystem::path path =
        std::filesystem::path(dir && !dir->empty() ? *dir : "/usr/share/zoneinfo") / key;
    std::shared_ptr<const TimeZone> zone;
    std::error_code ec;
    // A folder such as "Europe" passes the name check but is no regular file, so zone stays null.
    if (std::filesystem::is_regular_file(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        // Room for one byte over the limit: a read that fills it shows that the file is too large.
        std::string bytes(static_cast<size_t>(MAX_TZIF) + 1, '\0');
        in.read(bytes.data(), MAX_TZIF + 1);
        if (in.gcount() <= MAX_TZIF) {
            bytes.resize(static_cast<size_t>(in.gcount()));
            zone = read_tzif(bytes);
        }
    }
    std::lock_guard lock(mutex);
    // Failures are cached as null as well, so a zone file added later is not noticed for that
    // name. Once 1000 names are held, new ones are still answered but read again each time.
    if (cache.size() < 1000)
        cache.emplace(key, zone);
    return zone;
}

} // namespace tw::platform
