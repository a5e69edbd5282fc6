/*
 * Drives the store through real files in a temporary folder and compares what it holds with what
 * ends up on disk. The constructor loads data.json, save() writes it by way of data.json.tmp and
 * keeps the replaced file as data.json.last-good, and a file that cannot be read is moved to a
 * data.json.corrupt- name. Upsert and delete save on their own; changes made through alarms() and
 * settings() reach the disk with the next save. The link tests add a private configuration folder,
 * because the link is stored protected. The last test reads settings from plain JSON without a
 * store.
 */
#include "model/base64.h"
#include "model/protected_link.h"
#include "model/settings.h"
#include "model/store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

std::string fixture(const std::string& name) {
    return read_file(fs::path(TOCKWELL_TEST_FIXTURES) / name);
}

// Order counts here: Json keeps insertion order, so comparing two of these lists checks the layout
// of the file and not just which keys exist.
std::vector<std::string> keys(const Json& obj) {
    std::vector<std::string> out;
    for (auto& [k, v] : obj.items())
        out.push_back(k);
    return out;
}

TEST(Store, MissingFileStartsFromDefaultsAndFirstSaveWritesThem) {
    TempDir dir;
    Store store(dir / "data.json");
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_TRUE(store.notes().empty());
    EXPECT_EQ(store.settings(), DEFAULT_SETTINGS());
    EXPECT_FALSE(fs::exists(dir / "data.json"));
    ASSERT_TRUE(store.save());
    std::string text = read_file(dir / "data.json");
    // These 31 characters are everything up to the end of the empty notes list: two-space indent,
    // and empty lists on one line.
    EXPECT_EQ(text.substr(0, 31), "{\n  \"alarms\": [],\n  \"notes\": []");
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(keys(Json::parse(text)), (std::vector<std::string>{"alarms", "notes", "settings"}));
    EXPECT_EQ(keys(Json::parse(text)["settings"]), keys(DEFAULT_SETTINGS()));
}

TEST(Store, KeepsOrderUnknownKeysAndBytesOfUntouchedRecords) {
    TempDir dir;
    std::string original = fixture("rich.json");
    write_file(dir / "data.json", original);
    Store store(dir / "data.json");
    ASSERT_TRUE(store.load_problem().empty());
    ASSERT_TRUE(store.save());
    std::string saved = read_file(dir / "data.json");
    Json in = Json::parse(original), out = Json::parse(saved);

    EXPECT_FALSE(out.contains("extra_top"));
    // Both lists come back byte for byte: same keys, same order, same characters.
    auto from = original.find("  \"alarms\"");
    auto to = original.find("  \"extra_top\"");
    // The slice runs up to the extra_top key, so it also holds the separator after the lists; the
    // saved text matches it because settings follows there.
    EXPECT_NE(saved.find(original.substr(from, to - from)), std::string::npos);
    EXPECT_NE(saved.find("Réunion ☕ — Ünïcode 🎉"), std::string::npos);
    EXPECT_NE(saved.find("\"line one\\nline \\\"two\\\"\\ttab\\\\\""), std::string::npos);
    // Settings: the defaults in their order overlaid, then the file's own keys in its order.
    std::vector<std::string> expected_keys = keys(DEFAULT_SETTINGS());
    expected_keys.insert(expected_keys.end(), {"my_plugin_key", "empty_map", "empty_list"});
    EXPECT_EQ(keys(out["settings"]), expected_keys);
    EXPECT_EQ(out["settings"]["sound"], "Bell");
    EXPECT_EQ(out["settings"]["snooze_minutes"], 10);
    EXPECT_EQ(out["settings"]["click_sound"], true);
    EXPECT_NE(saved.find("\"empty_map\": {},\n    \"empty_list\": []\n  }\n}"), std::string::npos);
    EXPECT_EQ(saved.back(), '}');

    // A second round trip changes nothing at all.
    Store again(dir / "data.json");
    ASSERT_TRUE(again.save());
    EXPECT_EQ(read_file(dir / "data.json"), saved);
}

TEST(Store, UpsertAppendsNewAndKeepsPlaceOfKnown) {
    TempDir dir;
    write_file(dir / "data.json", fixture("rich.json"));
    Store store(dir / "data.json");
    // A copy, so the stored record changes only through upsert, which also saves: the file is read
    // below without a call to save().
    Json changed = *store.get("a1b2c3d4e5f6");
    changed["title"] = "changed";
    store.upsert(changed);
    Json fresh = {{"id", "ffffffffffff"}, {"title", "new"}};
    store.upsert(fresh);
    Json saved = Json::parse(read_file(dir / "data.json"));
    ASSERT_EQ(saved["alarms"].size(), 3u);
    EXPECT_EQ(saved["alarms"][0]["title"], "changed");
    EXPECT_EQ(keys(saved["alarms"][0]), keys(Json::parse(fixture("rich.json"))["alarms"][0]));
    EXPECT_EQ(saved["alarms"][1]["id"], "0123456789ab");
    EXPECT_EQ(saved["alarms"][2]["id"], "ffffffffffff");
}

TEST(Store, DeleteOfUnknownIdStillSaves) {
    TempDir dir;
    write_file(dir / "data.json", fixture("rich.json"));
    Store store(dir / "data.json");
    // Success here means that the save worked, not that the id was found. That a save took place
    // shows in extra_top, which writing drops.
    ASSERT_TRUE(store.delete_alarm("nope"));
    Json saved = Json::parse(read_file(dir / "data.json"));
    EXPECT_EQ(saved["alarms"].size(), 2u);
    EXPECT_FALSE(saved.contains("extra_top"));
    store.delete_alarm("0123456789ab");
    EXPECT_EQ(Json::parse(read_file(dir / "data.json"))["alarms"].size(), 1u);
    EXPECT_EQ(store.get("0123456789ab"), nullptr);
}

TEST(Store, AlarmForNoteFindsFirst) {
    TempDir dir;
    Store store(dir / "data.json");
    store.alarms().push_back({{"id", "a"}, {"note_id", "n1"}});
    store.alarms().push_back({{"id", "b"}, {"note_id", "n1"}});
    ASSERT_NE(store.alarm_for_note("n1"), nullptr);
    EXPECT_EQ((*store.alarm_for_note("n1"))["id"], "a");
    EXPECT_EQ(store.alarm_for_note("n2"), nullptr);
}

// A file far bigger than anyone keeps by hand loads whole, the schedule over it
// answers, and it saves back byte for byte. The load time is printed, not judged.
TEST(Store, AMillionAlarmsLoadAndSaveBack) {
#ifdef _WIN32
    constexpr int N = 100'000; // the same code; a million takes minutes under Wine
#else
    constexpr int N = 1'000'000;
#endif
    TempDir dir;
    std::string text = "{\"alarms\": [";
    for (int i = 0; i < N; ++i) {
        if (i)
            text += ", ";
        text += "{\"id\": \"a" + std::to_string(i) + "\", \"date\": \"2026-03-05\", \"time\": \"" +
                (i % 2 ? "09:30" : "10:15") + "\"}";
    }
    text += "], \"notes\": []}";
    write_file(dir / "data.json", text);

    auto started = std::chrono::steady_clock::now();
    Store store(dir / "data.json");
    auto took = std::chrono::steady_clock::now() - started;
    std::printf("%d alarms (%zu MB) loaded in %lld ms\n", N, text.size() >> 20,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    ASSERT_TRUE(store.load_problem().empty());
    // N has to be a constant for this: braces would otherwise refuse the conversion from int to
    // size_t.
    ASSERT_EQ(store.alarms().size(), size_t{N});
    // N is even, so the last index is odd and has the 09:30 time.
    EXPECT_EQ(store.get("a" + std::to_string(N - 1))->at("time"), "09:30");
    // Parsed again before comparing, since the saved layout is not that of the one-line input.
    std::string saved = store.serialise();
    EXPECT_EQ(Json::parse(saved)["alarms"], store.alarms());
}

// name becomes part of the test name, where GoogleTest takes only letters, digits and underscores.
struct Unreadable {
    const char* name;
    std::string bytes;
};

class StoreUnreadable : public ::testing::TestWithParam<Unreadable> {};

TEST_P(StoreUnreadable, IsMovedAsideKeptAndReported) {
    TempDir dir;
    write_file(dir / "data.json", GetParam().bytes);
    // Loading moves the damaged file aside at once, so the save below writes a new data.json and
    // does not touch the kept bytes.
    Store store(dir / "data.json");
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_FALSE(store.load_problem().empty());
    EXPECT_NE(store.load_problem().find("data.json.corrupt-"), std::string::npos);
    ASSERT_TRUE(store.save());
    int kept = 0;
    for (auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("data.json.corrupt-")) {
            ++kept;
            EXPECT_EQ(read_file(e.path()), GetParam().bytes);
        }
    EXPECT_EQ(kept, 1);
    // Defaults, and no second first-run registration.
    Json expected = DEFAULT_SETTINGS();
    // A damaged file shows that there was an earlier run, so this one flag differs from the
    // defaults.
    expected["startup_done"] = true;
    EXPECT_EQ(Json::parse(read_file(dir / "data.json"))["settings"], expected);
}

// Some of these are valid JSON: a top-level array, alarms as a map, settings as a list. The wrong
// shape counts as unreadable just like a syntax error, and the whole file is set aside instead of
// being read in part.
INSTANTIATE_TEST_SUITE_P(
    Files, StoreUnreadable,
    ::testing::Values(Unreadable{"not_json", "this is not json {"},
                      Unreadable{"truncated", "{\"alarms\": [{\"id\": \"x\""},
                      Unreadable{"bad_utf8", "{\"alarms\": [{\"title\": \"\xff\xfe bad\"}], \"notes\": []}"},
                      Unreadable{"array", "[1, 2, 3]"},
                      Unreadable{"alarms_not_list", "{\"alarms\": {\"id\": \"x\"}}"},
                      Unreadable{"settings_not_map", "{\"settings\": [1]}"}, Unreadable{"empty", ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Every save keeps the file it replaces; a data file that cannot be read at start
// gives way to that copy.
TEST(StoreLastGood, StartsFromTheCopyTheLastSaveKept) {
    TempDir dir;
    {
        Store store(dir / "data.json");
        for (const char* id : {"first", "second", "third"}) {
            store.alarms().push_back(Json{{"id", id}, {"title", "Pills"}});
            ASSERT_TRUE(store.save());
        }
        // The copy is one save behind. After the third alarm it holds two; this fourth save turns
        // the three-alarm file into the copy, which is why three are expected below.
        store.settings()["startup_done"] = true;
        ASSERT_TRUE(store.save());
    }
    auto copy = Json::parse(read_file(dir / "data.json.last-good"));
    EXPECT_EQ(copy["alarms"].size(), 3u);
    // One missing comma.
    std::string text = read_file(dir / "data.json");
    auto comma = text.find("\"first\",");
    ASSERT_NE(comma, std::string::npos);
    // The match starts at the opening quote and the quoted word is seven characters long, so
    // offset 7 is the comma.
    text.erase(comma + 7, 1);
    write_file(dir / "data.json", text);

    // Whatever loading prints to stderr is captured and dropped. GoogleTest allows one such
    // capture at a time, so each has to be ended before the next starts.
    testing::internal::CaptureStderr();
    Store store(dir / "data.json");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.alarms().size(), 3u);
    // The copy was kept before this flag was set, so loading has to set it, as it does for other
    // damaged files.
    EXPECT_EQ(store.settings()["startup_done"], true);
    const auto& told = store.load_problem();
    EXPECT_NE(told.find((dir / "data.json.last-good").string()), std::string::npos) << told;
    EXPECT_NE(told.find((dir / "data.json.corrupt-").string()), std::string::npos) << told;
    EXPECT_NE(store.load_summary().find("last good copy"), std::string::npos);
    int kept = 0;
    for (auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("data.json.corrupt-")) {
            ++kept;
            EXPECT_EQ(read_file(e.path()), text);
        }
    EXPECT_EQ(kept, 1);
    // The copy stays as it was; the data file is whole again.
    EXPECT_EQ(Json::parse(read_file(dir / "data.json.last-good")), copy);
    EXPECT_EQ(Json::parse(read_file(dir / "data.json")), copy);
}

TEST(StoreLastGood, BothUnreadableStartEmptyAndKeepBoth) {
    TempDir dir;
    write_file(dir / "data.json", "{ broken");
    write_file(dir / "data.json.last-good", "{ also broken");
    testing::internal::CaptureStderr();
    Store store(dir / "data.json");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.alarms().empty());
    // A damaged file was there: this is no first run.
    EXPECT_EQ(store.settings()["startup_done"], true);
    EXPECT_NE(store.load_problem().find("could not be read either"), std::string::npos)
        << store.load_problem();
    std::vector<std::string> kept;
    for (auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("data.json.corrupt-"))
            kept.push_back(read_file(e.path()));
    // Directory order is unspecified, so the contents are sorted. Two entries also show that the
    // files moved in one load got different names.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"{ also broken", "{ broken"}));
    ASSERT_TRUE(store.save());
    EXPECT_TRUE(Json::parse(read_file(dir / "data.json"))["alarms"].empty());
}

TEST(StoreLastGood, NoCopyStartsEmptyAndSaysSo) {
    TempDir dir;
    write_file(dir / "data.json", "{ broken");
    testing::internal::CaptureStderr();
    Store store(dir / "data.json");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.alarms().empty());
    EXPECT_NE(store.load_problem().find("started with empty lists"), std::string::npos);
    // Without a copy nothing is written back, so data.json is gone until the next save; after a
    // recovery it is there again at once.
    EXPECT_FALSE(fs::exists(dir / "data.json"));
    EXPECT_FALSE(fs::exists(dir / "data.json.last-good"));
}

#ifndef _WIN32
// The data file holds private notes: it, its temporary file and the copy of an
// unreadable one are the owner's only, whatever was there before.
TEST(Store, FilesAreForTheOwnerOnly) {
    TempDir dir;
    const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
    // Masks out the special mode bits and leaves the nine for owner, group and others.
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::all; };
    // A readable older file and a stale temporary file with wide rights.
    write_file(dir / "data.json", "{}");
    fs::permissions(dir / "data.json", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    write_file(dir / "data.json.tmp", "stale");
    // Asking for narrow rights when a file is created does nothing for one that already exists, so
    // a leftover temporary file could pass its wide rights on to the data file.
    fs::permissions(dir / "data.json.tmp",
                    fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    Store store(dir / "data.json");
    ASSERT_TRUE(store.save());
    EXPECT_EQ(mode(dir / "data.json"), owner_only);
    EXPECT_EQ(mode(dir / "data.json.last-good"), owner_only);
    EXPECT_EQ(read_file(dir / "data.json.last-good"), "{}");
    // The first save kept a file that others could read, this one a file already narrowed; the
    // copy has to end up owner-only both times.
    ASSERT_TRUE(store.save());
    EXPECT_EQ(mode(dir / "data.json.last-good"), owner_only);

    write_file(dir / "data.json", "{ not json");
    fs::permissions(dir / "data.json", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    Store broken(dir / "data.json");
    int copies = 0;
    for (const auto& e : fs::directory_iterator(dir.path()))
        if (e.path().filename().string().starts_with("data.json.corrupt-")) {
            ++copies;
            EXPECT_EQ(mode(e.path()), owner_only) << e.path();
        }
    // The last-good file from the saves above is readable, so only data.json is set aside.
    EXPECT_EQ(copies, 1);
}
#endif

TEST(Store, SaveFailureKeepsOldFileAndIsReported) {
    TempDir dir;
    write_file(dir / "data.json", fixture("rich.json"));
    Store store(dir / "data.json");
    std::string told;
    store.on_save_failed = [&](const std::string& t) { told = t; };
    // A folder where the temporary file must go makes the write fail.
    fs::create_directory(dir / "data.json.tmp");
    // A folder with something in it also withstands a plain remove, which would delete an empty
    // one.
    write_file(dir / "data.json.tmp" / "x", "x");
    store.alarms().clear();
    EXPECT_FALSE(store.save());
    EXPECT_FALSE(told.empty());
    EXPECT_EQ(store.last_error(), told);
    EXPECT_EQ(read_file(dir / "data.json"), fixture("rich.json"));
    fs::remove_all(dir / "data.json.tmp");
    // The list is still cleared in memory, so the retry writes that change, and success clears the
    // last error.
    EXPECT_TRUE(store.save());
    EXPECT_TRUE(store.last_error().empty());
    EXPECT_TRUE(Json::parse(read_file(dir / "data.json"))["alarms"].empty());
}

class StoreLink : public ::testing::Test {
protected:
    TempDir home;
    // Members are built top down and destroyed in reverse: home must exist before the variable
    // points into it, and the variable goes before the folder does.
    test::ScopedEnv config{"XDG_CONFIG_HOME", (home / "config").string()};
    TempDir dir;
    const std::string link = "https://calendar.example.com/calendar/ical/secret-abc123/basic.ics";
};

TEST_F(StoreLink, NeverWrittenInClearAndReadBack) {
    {
        Store store(dir / "data.json");
        store.settings()["gcal_url"] = link;
        ASSERT_TRUE(store.save());
    }
    std::string text = read_file(dir / "data.json");
    EXPECT_EQ(text.find("secret-abc123"), std::string::npos);
    EXPECT_NE(text.find("\"gcal_url\": \"protected:"), std::string::npos);
    Store again(dir / "data.json");
    // settings() holds the link in clear; only the file has the protected form, so code that uses
    // the setting needs no decoding.
    EXPECT_EQ(again.settings()["gcal_url"], link);
    // Saving again without a change keeps the same protected text.
    again.save();
    EXPECT_EQ(read_file(dir / "data.json"), text);
#ifndef _WIN32
    // The key file lives outside the data folder, for the owner only.
    auto key = home / "config" / "Tockwell" / "link.key";
    ASSERT_TRUE(fs::exists(key));
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
#endif
}

TEST_F(StoreLink, PlainLinkOfOldFileIsProtectedAtNextSave) {
    write_file(dir / "data.json", "{\"settings\": {\"gcal_url\": \"" + link + "\"}}");
    Store store(dir / "data.json");
    EXPECT_EQ(store.settings()["gcal_url"], link);
    store.save();
    EXPECT_EQ(read_file(dir / "data.json").find("secret-abc123"), std::string::npos);
    Store again(dir / "data.json");
    EXPECT_EQ(again.settings()["gcal_url"], link);
}

// A value protected for another account (a data folder carried to another PC).
std::string foreign_protected_value(const std::string& link) {
#ifdef _WIN32
    (void)link; // not a blob this account's data protection accepts
    return "protected:" +
           std::string("AQAAANCMnd8BFdERjHoAwE/Cl+sBAAAAq0zFzyfdfk2vzHDcV8Y8ugQAAAACAAAAAAAQZgAAAAEAAC");
#else
    TempDir other_home;
    test::ScopedEnv other{"XDG_CONFIG_HOME", (other_home / "config").string()};
    // Computed while XDG_CONFIG_HOME still points into other_home, so the value belongs to a key
    // the caller does not have; the locals end only after that.
    return *protect_link(link);
#endif
}

TEST_F(StoreLink, ForeignProtectedValueReadsAsNoLinkAndStaysInFile) {
    std::string stored = foreign_protected_value(link);
    write_file(dir / "data.json", Json{{"settings", {{"gcal_url", stored}}}}.dump());
    Store store(dir / "data.json");
    EXPECT_EQ(store.settings()["gcal_url"], "");
    // The unreadable link shows as none, yet saving another change must not wipe it: the stored
    // text goes back into the file as it was until a new link is set.
    store.settings()["sound"] = "Bell";
    store.save();
    EXPECT_EQ(Json::parse(read_file(dir / "data.json"))["settings"]["gcal_url"], stored);
    // A new link set here replaces it.
    store.settings()["gcal_url"] = "https://other.example/x.ics";
    store.save();
    EXPECT_NE(Json::parse(read_file(dir / "data.json"))["settings"]["gcal_url"], stored);
    EXPECT_EQ(Store(dir / "data.json").settings()["gcal_url"], "https://other.example/x.ics");
}

TEST_F(StoreLink, TamperedValueReadsAsNoLink) {
    EXPECT_FALSE(read_link("protected:AAAA").readable);
    EXPECT_FALSE(read_link("protected:not base64!").readable);
    auto stored = protect_link(link);
    ASSERT_TRUE(stored);
    // Flip one bit of the protected bytes themselves: a changed base64 letter may
    // only touch padding bits that decoding drops.
    auto blob = base64_decode(std::string_view(*stored).substr(std::string_view("protected:").size()));
    ASSERT_TRUE(blob);
    // First, middle and last byte, each flipped in a fresh copy, so that exactly one bit differs
    // from the stored value.
    for (size_t at : {size_t{0}, blob->size() / 2, blob->size() - 1}) {
        std::string bytes = *blob;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        EXPECT_FALSE(read_link("protected:" + base64_encode(bytes)).readable) << at;
    }
    // The untouched value still reads, so the failures above come from the flipped bits.
    EXPECT_EQ(read_link(*stored).plain, link);
}

TEST(Settings, ReadsTheStoredValueOrTheTablesDefault) {
    const Json stored = {{"sound", "Bell"},      {"snooze_minutes", 15.0}, {"fullscreen", false},
                         {"keep_on_top", "yes"}, {"bg_mode", 3},           {"gcal_lead", 2.5}};
    EXPECT_EQ(setting_text(stored, "sound"), "Bell");
    EXPECT_EQ(setting_int(stored, "snooze_minutes"), 15); // a whole-valued number counts
    EXPECT_FALSE(setting_flag(stored, "fullscreen"));
    // Missing or of the wrong type: the table's default.
    EXPECT_TRUE(setting_flag(stored, "keep_on_top"));
    EXPECT_EQ(setting_text(stored, "bg_mode"), "Aurora");
    // 2.5 is a number but not a whole one; it is not rounded, and the default of 10 applies.
    EXPECT_EQ(setting_int(stored, "gcal_lead"), 10);
    EXPECT_TRUE(setting_flag(stored, "close_to_tray"));
    EXPECT_EQ(setting_text(Json(nullptr), "name_mode"), "account");
    // A key the table lacks has no default to fall back on, so a misspelled name throws instead of
    // giving a value.
    EXPECT_THROW(setting_default("no_such_setting"), std::exception);
}

} // namespace
} // namespace tw
