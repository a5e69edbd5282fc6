/*
 * Works on raw bytes to trim, upper-case, check and repair text and to read whole numbers. is_utf8
 * and utf8_lossy each carry the same table of lead bytes and second-byte bounds: the first stops
 * at what the second would replace, so a change to one must be made in the other.
 */
#include "model/text.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace tw {

namespace {

// Spelled out because std::isspace follows the locale and is undefined for negative char values,
// which UTF-8 bytes can be.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// The result points into the caller's text and must not outlive it; text of blanks alone gives an
// empty view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string trimmed(std::string_view s) {
    return std::string(trim(s));
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = upper(c);
    return out;
}

bool is_utf8(std::string_view in) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most stored text is ASCII.
        if (i + 8 <= n) {
            uint64_t word;
            // memcpy allows any alignment. The mask picks the top bit of each byte, so a single
            // non-ASCII byte among the eight sends the loop to the byte-wise path.
            std::memcpy(&word, s + i, 8);
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t need = 0;
        // Bounds of the second byte, narrowed for four lead bytes: E0 9F 80 fails as overlong, ED
        // A0 80 as a surrogate.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        }
        // need stays 0 for a byte that cannot start a sequence, such as 80, C0 or FF. The length
        // test must precede the reads: E2 82 at the end of the text has i + 2 >= n and is refused
        // before s[i + 2] could be touched.
        if (!need || i + need >= n || s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (size_t j = 2; j <= need; ++j)
            if ((s[i + j] & 0xC0) != 0x80)
                return false;
        i += need + 1;
    }
    return true;
}

std::string utf8_lossy(std::string_view in) {
    static constexpr std::string_view FFFD = "\xEF\xBF\xBD";
    std::string out;
    // Enough for valid text; repair can make it longer, as one bad byte becomes three.
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        // ASCII runs are copied whole: calendars are mostly ASCII.
        size_t run = i;
        while (run < n && s[run] < 0x80)
            ++run;
        out.append(in.data() + i, run - i);
        i = run;
        if (i >= n)
            break;
        unsigned char c = s[i];
        size_t need = 0;
        unsigned char lo = 0x80, hi = 0xBF; // bounds of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            lo = c == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            hi = c == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            lo = c == 0xF0 ? 0x90 : 0x80; // no overlong forms
            hi = c == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        }
        // The longest valid start of a sequence is replaced by one U+FFFD.
        size_t j = 1;
        while (j <= need && i + j < n && s[i + j] >= (j == 1 ? lo : 0x80) && s[i + j] <= (j == 1 ? hi : 0xBF))
            ++j;
        if (need && j == need + 1)
            out.append(in.data() + i, j);
        else
            out.append(FFFD);
        // j is at least 1, so the loop always moves on. For E2 82 41, j stops at 2: one U+FFFD is
        // written and the 41 is read afresh as "A".
        i += j;
    }
    return out;
}

std::optional<long long> parse_whole(std::string_view s) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Blank text and a lone sign give nothing. Blanks between sign and digits are refused by the
    // loop below.
    if (s.empty())
        return std::nullopt;
    long long value = 0;
    bool saturated = false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Tests before multiplying, so value never overflows. With 922337203685477580 so far, a 7
        // still fits and gives LLONG_MAX, while an 8 saturates. The loop then runs on, so that a
        // later non-digit still rejects the text.
        if (!saturated && value > (LLONG_MAX - (c - '0')) / 10)
            saturated = true;
        if (!saturated)
            value = value * 10 + (c - '0');
    }
    if (saturated)
        value = LLONG_MAX; // an absurdly long number still compares as very large
    // The magnitude is at most LLONG_MAX, so negating it cannot overflow; the text of LLONG_MIN
    // comes out as -LLONG_MAX.
    return negative ? -value : value;
}

} // namespace tw
