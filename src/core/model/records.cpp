/*
 * Reads typed values out of JSON records without throwing on a missing key or wrong type, and
 * makes random ids. The readers share one lookup that yields a pointer or null, then check the
 * type before converting. Callers choose between an optional result and a fallback.
 */
#include "model/records.h"

#include <cmath>
#include <random>

namespace tw {

namespace {
// The pointer leads into rec, so it holds only while the record is unchanged. A JSON null still
// gives a non-null pointer; the callers' type checks turn it away.
const Json* field(const Json& rec, std::string_view key) {
    if (!rec.is_object())
        return nullptr;
    auto it = rec.find(key);
    return it == rec.end() ? nullptr : &*it;
}
} // namespace

std::optional<std::string> text_of(const Json& rec, std::string_view key) {
    const Json* v = field(rec, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

std::string text_or(const Json& rec, std::string_view key, std::string_view fallback) {
    auto v = text_of(rec, key);
    return v ? *v : std::string(fallback);
}

bool flag_of(const Json& rec, std::string_view key, bool fallback) {
    const Json* v = field(rec, key);
    if (!v || !v->is_boolean())
        return fallback;
    return v->get<bool>();
}

std::optional<long long> int_of(const Json& rec, std::string_view key) {
    const Json* v = field(rec, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<long long>();
    if (v->is_number_unsigned()) {
        auto u = v->get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v->is_number_float()) {
        double d = v->get<double>();
        // 15.0 reads as 15, while 15.5 gives nothing. The limit lies just below 2^53, where a
        // double still holds every whole number exactly.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<long long>(d);
    }
    return std::nullopt;
}

bool is_set(const Json& rec, std::string_view key) {
    auto v = text_of(rec, key);
    return v && !v->empty();
}

std::string random_id(size_t n) {
    // Each thread seeds its own generator once, so no lock is needed.
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    static constexpr char hex[] = "0123456789abcdef";
    // Version 4 UUID digits: position 12 is the version "4", position 16 the variant.
    std::string out;
    out.reserve(32);
    for (int i = 0; i < 2; ++i) {
        // One 64-bit draw supplies 16 hex digits, four bits at a time; two draws fill all 32.
        uint64_t r = gen();
        for (int k = 0; k < 16; ++k, r >>= 4)
            out += hex[r & 15];
    }
    out[12] = '4';
    // Indexes 8 to 11 give 8, 9, a or b, the variant digits.
    out[16] = hex[8 + (gen() & 3)];
    // Asking for 12 digits stops just before the fixed version digit, so all of them are random;
    // more than 32 returns 32.
    return out.substr(0, n);
}

} // namespace tw
