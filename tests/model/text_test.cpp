#include "model/text.h"

#include <climits>
#include <gtest/gtest.h>

using namespace tw;

TEST(Utf8Lossy, Table) {
    struct Case {
        std::string_view in, out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x9D\xB1 \xF0\x9F\x98\x80"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}, // U+10FFFF itself
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\x80\xBF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // stray continuation bytes
        {"\xC3", "\xEF\xBF\xBD"},                 // truncated at the end
        {"\xE6\x9D"
         "x",
         "\xEF\xBF\xBD"
         "x"},                                                    // a cut sequence is one replacement
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                         // cut four-byte sequence
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong
        {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong, three bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // past U+10FFFF
        {"\xF5\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // no such lead byte
    };
    for (auto& c : cases) {
        EXPECT_EQ(utf8_lossy(c.in), c.out) << testing::PrintToString(std::string(c.in));
        // is_utf8 accepts exactly what the repair leaves alone, also behind a long ASCII run.
        for (const std::string& in : {std::string(c.in), std::string(13, 'a') + std::string(c.in) + "tail"})
            EXPECT_EQ(is_utf8(in), utf8_lossy(in) == in) << testing::PrintToString(in);
    }
}

TEST(Text, TrimAndUpper) {
    EXPECT_EQ(trim(" \t\r\n\v\fa b\f\v\n\r\t "), "a b");
    EXPECT_EQ(trim(" \t "), "");
    EXPECT_EQ(trim("\xC2\xA0x"), "\xC2\xA0x"); // only ASCII blanks
    EXPECT_EQ(trimmed("  x  "), "x");
    // ASCII only: the bytes of a UTF-8 letter are never touched, whatever the locale.
    EXPECT_EQ(upper("high caf\xC3\xA9 z9"), "HIGH CAF\xC3\xA9 Z9");
}

TEST(Text, ParseWhole) {
    struct Case {
        std::string_view in;
        std::optional<long long> out;
    } cases[] = {
        {"42", 42},
        {"  -7\t", -7},
        {"+0010", 10},
        {"99999999999999999999999", LLONG_MAX}, // saturates, still "very large"
        {"-99999999999999999999999", -LLONG_MAX},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"1.5", std::nullopt},
        {"12a", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (auto& c : cases)
        EXPECT_EQ(parse_whole(c.in), c.out) << c.in;
}
