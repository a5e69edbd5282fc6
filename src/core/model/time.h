// Local wall-clock date-times with whole seconds, and the texts they are stored and shown as.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

using LocalDateTime = std::chrono::local_seconds;
using LocalDay = std::chrono::local_days;

// The current local date-time, fraction of a second dropped.
LocalDateTime now();

// Reads the time from somewhere: the system, or a test's hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    LocalDateTime now() const override { return tw::now(); }
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(LocalDateTime t) : t_(t) {}
    LocalDateTime now() const override { return t_; }
    void set(LocalDateTime t) { t_ = t; }
    void advance(std::chrono::seconds s) { t_ += s; }

private:
    LocalDateTime t_;
};

LocalDateTime make_dt(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0);

// "YYYY-MM-DDTHH:MM:SS" (sep 'T'), or with a blank for note records.
std::string format_iso(LocalDateTime t, char sep = 'T');
// ISO 8601 local date-time: date, then optionally T or blank and HH:MM[:SS[.fff]].
// A fraction is dropped. Nothing for anything else.
std::optional<LocalDateTime> parse_iso(std::string_view s);
std::string format_date(LocalDateTime t); // "%Y-%m-%d"
std::string format_hm(LocalDateTime t);   // "%H:%M"
// "%Y-%m-%d %H:%M" with the leniency of strptime (one- or two-digit fields).
std::optional<LocalDateTime> parse_date_time(std::string_view date, std::string_view time);

// The short text of a span: "1d 4h", "2h 5m", "3m 20s", "45s". The sign is dropped.
std::string human_gap(double seconds);
inline std::string human_gap(std::chrono::seconds s) {
    return human_gap(static_cast<double>(s.count()));
}

// Local instant <-> UTC, each with the offset in force at that instant.
LocalDateTime local_from_utc(std::chrono::sys_seconds utc);
std::optional<std::chrono::sys_seconds> utc_from_local(LocalDateTime local);

} // namespace tw
