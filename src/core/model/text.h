// Byte-level text helpers shared by every layer: blanks, ASCII case, UTF-8
// repair and whole numbers. None of them depends on the process locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

// s without the ASCII blanks (space, \t, \n, \r, \v, \f) at either end.
std::string_view trim(std::string_view s);
// trim(s) as an owned string.
std::string trimmed(std::string_view s);

// a-z to A-Z; every other byte, UTF-8 included, stays as it is.
char upper(char c);
std::string upper(std::string_view s);

// s as valid UTF-8: every ill-formed sequence (stray or truncated, overlong,
// surrogate, beyond U+10FFFF) becomes one U+FFFD per maximal subpart.
std::string utf8_lossy(std::string_view s);

// Whether s is well-formed UTF-8 throughout (none of what utf8_lossy replaces).
bool is_utf8(std::string_view s);

// A decimal whole number, blanks around it allowed, with an optional sign;
// nothing otherwise. Too many digits saturate at +-LLONG_MAX.
std::optional<long long> parse_whole(std::string_view s);

} // namespace tw
