/*
 * Holds read_json to the behaviour of Json::parse: the same values, key order and error text for
 * the same input. One test reads a large generated store file both ways, then loads and saves it
 * through Store to compare the bytes written. Another runs short inputs, accepted and refused,
 * through both readers, and a third nests arrays 20,000 deep. The first two share expect_same,
 * which walks two values in step and reports the path of a difference.
 */
#include "model/json_read.h"
#include "model/settings.h"
#include "model/store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

namespace tw {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Equal in every way Json::parse leaves visible: type (signed, unsigned, float),
// the float's bits, text bytes, and the order of keys.
void expect_same(const Json& a, const Json& b, const std::string& where = "$") {
    // Types go first because == treats 1 and 1.0 as equal, and because the branches below read b
    // as the type found in a. A failed ASSERT ends this call alone, so the caller still compares
    // the remaining siblings.
    ASSERT_EQ(a.type(), b.type()) << where;
    switch (a.type()) {
    case Json::value_t::object: {
        // The loop below tests for the end of a alone, so equal sizes are what keep j from running
        // past the end of b.
        ASSERT_EQ(a.size(), b.size()) << where;
        auto i = a.items().begin(), j = b.items().begin();
        for (; i != a.items().end(); ++i, ++j) {
            ASSERT_EQ(i.key(), j.key()) << where;
            expect_same(i.value(), j.value(), where + "." + i.key());
        }
        break;
    }
    case Json::value_t::array:
        ASSERT_EQ(a.size(), b.size()) << where;
        for (size_t k = 0; k < a.size(); ++k)
            expect_same(a[k], b[k], where + "[" + std::to_string(k) + "]");
        break;
    case Json::value_t::number_float:
        // Comparing bits tells -0.0 from 0.0, which == does not.
        EXPECT_EQ(std::bit_cast<uint64_t>(a.get<double>()), std::bit_cast<uint64_t>(b.get<double>()))
            << where;
        break;
    default:
        EXPECT_EQ(a, b) << where;
    }
}

// A store file of 10,000 alarms and 1,000 notes as the program writes it, then
// hand-edited: repeated keys, keys the program does not know, every kind of number.
std::string big_store_file() {
    Json doc = Json::object();
    Json& alarms = doc["alarms"] = Json::array();
    for (int i = 0; i < 10000; ++i)
        alarms.push_back(
            Json{{"id", "a" + std::to_string(i)},
                 {"title", "Réunion équipe 🎉 #" + std::to_string(i)},
                 {"details", "Line one\nline \"two\"\ttab \\ — ünïcödé \u0001"},
                 {"date", "2026-03-01"},
                 {"time", "08:05"},
                 {"repeat", i % 2 ? "Daily" : "Once"},
                 {"snooze", i},
                 {"offset", -i},
                 {"ratio", i / 7.0},
                 {"plugin_field", {{"nested", {1, 2.5, -0.0, nullptr, true}}, {"日本語", "値"}}}});
    Json& notes = doc["notes"] = Json::array();
    for (int i = 0; i < 1000; ++i)
        notes.push_back(
            Json{{"id", "n" + std::to_string(i)}, {"body", "Milk, eggs, 日本語 bread.\nSecond line."}});
    doc["settings"] = DEFAULT_SETTINGS();
    doc["settings"]["my_plugin_key"] = {{"z", 1}, {"a", 2}};
    std::string text = doc.dump(2, ' ', false, Json::error_handler_t::replace);
    // A key given twice keeps its first place and its last value.
    for (std::string from : {"\"id\": \"a17\",", "\"id\": \"a9999\","}) {
        // The closing quote in the searched text keeps "a17" from matching "a170". The inserted
        // title comes before the record's own and the inserted id after it, so a17 ends up with
        // the id "again" and its original title.
        auto at = text.find(from);
        text.insert(at + from.size(), "\n      \"title\": \"first\",\n      \"id\": \"again\",");
    }
    return text;
}

TEST(ReadJson, TenThousandAlarmsComeOutAsJsonParseGivesThemAndSaveTheSameBytes) {
    std::string text = big_store_file();
    Json fast = read_json(text), plain = Json::parse(text);
    expect_same(fast, plain);
    EXPECT_EQ(fast["alarms"][17]["id"], "again");
    EXPECT_EQ(fast["alarms"][17]["title"], "Réunion équipe 🎉 #17");

    // The expected bytes come from plain, not from text, since the repeated keys collapse to one
    // each when read.
    TempDir dir;
    write_file(dir / "data.json", text);
    Store store(dir / "data.json");
    ASSERT_TRUE(store.load_problem().empty());
    ASSERT_TRUE(store.save());
    EXPECT_EQ(read_file(dir / "data.json"), plain.dump(2, ' ', false, Json::error_handler_t::replace));
}

TEST(ReadJson, EdgeCasesAgreeWithJsonParseInValueAndInError) {
    // Numbers too large for an integer type become floats: 18446744073709551615 still fits in 64
    // unsigned bits, one more does not. 1e-400 underflows to zero and is accepted, while 1e400 is
    // refused. Inputs with a NUL inside are built with an explicit length, as a plain literal
    // would end there.
    std::vector<std::string> cases = {
        "{}", " \t\n\r[ ]\n", "null", "\"\"", "[true,false,null]",
        // numbers at the edges of each kind
        "0", "-0", "-0.0", "0.1", "1E2", "1e-400", "4.9e-324", "1.7976931348623157e308",
        "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
        "123456789012345678901234567890", "2.2250738585072011e-308", "0.30000000000000004441", "1.5E+3",
        "-12.5e-3", "0e0", "[1.0,-0,0.0,-1]", "9007199254740993", "9007199254740993.0",
        "1.00000000000000011102230246251565404236316680908203125",
        // text
        "\"\\u0000x\"", "\"\\/\\b\\f\\n\\r\\t\\\"\\\\\"", "\"\\uD83D\\uDE00\"", "\"\xF0\x9F\x8E\x89\"",
        "\"\xEF\xBF\xBF\"", "\"\xF4\x8F\xBF\xBF\"",
        // repeated keys, small and large objects
        R"({"a":1,"b":2,"a":3})",
        R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8,"k9":9,"k10":10,"k11":11,"k12":12,"k13":13,"k14":14,"k15":15,"k16":16,"k3":"x"})",
        R"({"":1,"é":{"":[]}})",
        // refused
        "", " ", "{}x", "[1] [2]", "[1,]", R"({"a":1,})", "01", "1.", "-", "[-]", "1e400", "-1e400", "NaN",
        "nul", "/*c*/{}", "{'a':1}", "\"\\uDC00\"", "\"\\uD800\"", "\"\\uD800x\"", "\"\\uD800\\u0041\"",
        "\"\xC0\x80\"", "\"\xED\xA0\x80\"", "\"\xE0\x80\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xFF\"",
        "\"\x80\"", "\"\x1F\"", "\"\\x\"", "\"abc", "[", "{\"a\"}", "{\"a\":}", std::string("{}\0x", 4),
        std::string("[\"a\0\"]", 6), "\xEF\xBB\xBF{}", "{\"\\uDC00\":1}"};
    // Objects of every size, each with a key given twice, and one without repeats.
    for (int n : {2, 21, 64, 65, 300}) {
        std::string obj = "{";
        for (int i = 0; i < n; ++i)
            obj += "\"key" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        // The repeated key needs the comma left by the loop, so this case is built before that
        // comma becomes the closing brace. For n = 2 it gives {"key0":0,"key1":1,"key1":"again"}.
        cases.push_back(obj + "\"key" + std::to_string(n / 2) + "\":\"again\"}");
        obj.back() = '}';
        cases.push_back(obj);
    }
    for (const std::string& text : cases) {
        SCOPED_TRACE("input: " + text);
        std::string fast_error, plain_error;
        Json fast, plain;
        // Json::exception is the common base, needed because a number out of range throws a
        // different type from a syntax error. After a throw the value stays null and the message
        // is kept, so an input refused by one reader alone shows up as differing messages.
        try {
            fast = read_json(text);
        } catch (const Json::exception& e) {
            fast_error = e.what();
        }
        try {
            plain = Json::parse(text);
        } catch (const Json::exception& e) {
            plain_error = e.what();
        }
        EXPECT_EQ(fast_error, plain_error);
        expect_same(fast, plain);
    }
}

TEST(ReadJson, DeepNestingNeitherOverflowsNorDiffers) {
    std::string text = std::string(20000, '[') + std::string(20000, ']');
    Json fast = read_json(text);
    size_t depth = 0;
    // Walks down by pointer, as expect_same would recurse once per level. The innermost array is
    // empty and stops the loop uncounted, so 20,000 arrays give a depth of 19,999.
    for (const Json* j = &fast; j->is_array() && !j->empty(); j = &(*j)[0])
        ++depth;
    EXPECT_EQ(depth, 19999u);
    // One closing bracket short, so the error comes up at the very end, after the full depth has
    // been opened.
    EXPECT_THROW(read_json(std::string(20000, '[') + std::string(19999, ']')), Json::parse_error);
}

} // namespace
} // namespace tw
