// Reads arbitrary bytes as a zoneinfo file, then asks the zone for offsets across
// the years a calendar reaches. Nothing may crash or hang, and an offset stays
// what a TZif file can hold.
#include "fuzz_check.h"
#include "platform/posix/tzif.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto zone = tw::platform::read_tzif(std::string(reinterpret_cast<const char*>(data), size));
    if (!zone)
        return 0;
    constexpr long long YEAR = 31'556'952;
    for (long long t = -2000 * YEAR; t <= 8000 * YEAR; t += 97 * YEAR + 12'345) {
        long long off = zone->offset_at(t);
        check(off >= -(1LL << 31) && off < (1LL << 31));
    }
    return 0;
}
