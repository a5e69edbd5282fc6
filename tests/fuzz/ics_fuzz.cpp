// Feeds arbitrary bytes to the iCalendar reader, both as they are and the way a
// download reaches it (repaired to UTF-8 first): it must neither crash nor hang,
// and what it lists must lie in the window, each event's starts ascending.
#include "feed/gcal.h"
#include "feed/ics.h"
#include "fuzz_check.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

const tw::LocalDateTime NOW = tw::make_dt(2024, 3, 5, 9, 0, 0);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    long long days = size ? data[0] % 100 : 60;
    auto check_window = [&](const std::vector<tw::IcsOccurrence>& occ) {
        for (size_t i = 0; i < occ.size(); ++i) {
            check(occ[i].start >= NOW - std::chrono::minutes{2});
            check(occ[i].start <= NOW + std::chrono::days{days});
            if (i && occ[i].event == occ[i - 1].event)
                check(occ[i - 1].start <= occ[i].start);
        }
    };
    try {
        check_window(tw::parse_ics(text, days, NOW));
    } catch (const tw::IcsError&) {
    }
    try {
        check_window(tw::gcal_read(std::string(text), days, NOW).occurrences);
    } catch (const tw::FeedError&) {
    }

    // The first line as a recurrence rule on its own.
    std::string_view rule = text.substr(0, text.find('\n'));
    auto dates = tw::_rrule_dates(tw::IcsTime{tw::make_dt(2020, 1, 31, 10, 0, 0), size % 2 == 1}, rule,
                                  NOW + std::chrono::days{60}, {}, NOW);
    check(dates.size() <= 100'001); // the reader's cap on event times, plus the one that trips it
    for (size_t i = 1; i < dates.size(); ++i)
        check(dates[i - 1] <= dates[i]);
    return 0;
}
