/*
 * Holds alarms, notes and settings as one JSON document in memory and mirrors it to one file. A
 * load checks the shape of the parsed text before any of it enters the document; on failure the
 * file is set aside and the copy kept by an earlier save is tried once. A save first copies the
 * current file to that copy, then writes the new text. The calendar link is plain in memory and
 * takes its stored form only while the text is built. Changes made through the returned references
 * reach the disk only with the next save().
 */
#include "model/store.h"

#include "model/json_read.h"
#include "model/protected_link.h"
#include "model/time.h"
#include "platform/platform.h"

#include <fstream>
#include <iostream>

namespace tw {

namespace fs = std::filesystem;

// reset() comes first because load() returns early when there is no file and then leaves the
// document as it finds it.
Store::Store(fs::path data_file) : file_(std::move(data_file)) {
    reset();
    load();
}

// Replaces the whole document, so pointers handed out earlier by get() or alarm_for_note() are no
// longer valid.
void Store::reset() {
    doc_ = Json::object();
    doc_["alarms"] = Json::array();
    doc_["notes"] = Json::array();
    doc_["settings"] = DEFAULT_SETTINGS();
}

void Store::load() {
    ++revision_;
    std::error_code ec;
    if (!fs::exists(file_, ec))
        return;
    Json parsed;
    try {
        // Opened at the end, so that tellg() gives the file's size.
        std::ifstream in(file_, std::ios::binary | std::ios::ate);
        if (!in)
            throw std::runtime_error("cannot open " + file_.string());
        const auto end = in.tellg();
        if (end < 0)
            throw std::runtime_error("cannot read " + file_.string());
        const auto size = static_cast<size_t>(end);
        platform::HeapBurst burst(load_heap_bytes(size), size);
        {
            // The inner block frees the raw text as soon as the records are parsed, before they
            // are checked and moved.
            std::string bytes(size, '\0');
            in.seekg(0);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // A short read must fail here: the buffer was filled with NUL bytes, and the unread
            // tail would otherwise reach the parser.
            if (!in)
                throw std::runtime_error("cannot read " + file_.string());
            parsed = read_json(bytes);
        }
        if (!parsed.is_object())
            throw std::runtime_error("the top level is not an object");
        // A missing list is accepted and stays empty; only one of the wrong type is refused.
        for (const char* list : {"alarms", "notes"})
            if (parsed.contains(list) && !parsed[list].is_array())
                throw std::runtime_error(std::string("\"") + list + "\" is not a list");
        if (parsed.contains("settings") && !parsed["settings"].is_object())
            throw std::runtime_error("\"settings\" is not an object");
    } catch (const std::exception& e) {
        std::cerr << "Tockwell: cannot load " << file_.string() << ": " << e.what() << '\n';
        // The order matters: the bad file has to leave its place before the last good copy is
        // written there.
        reset();
        set_aside(e.what());
        start_from_last_good();
        return;
    }
    // Clears what an earlier load left, so a list missing from this file does not keep its old
    // records.
    reset();
    if (parsed.contains("alarms"))
        doc_["alarms"] = std::move(parsed["alarms"]);
    if (parsed.contains("notes"))
        doc_["notes"] = std::move(parsed["notes"]);
    // Stored settings are laid over the defaults key by key: a setting the file lacks keeps its
    // default, and a key the defaults lack is kept too.
    if (parsed.contains("settings"))
        for (auto& [key, value] : parsed["settings"].items())
            settings()[key] = std::move(value);

    Json& s = settings();
    // Both forms of the link are remembered so that stored_link() can write an unchanged link back
    // without protecting it again.
    if (s["gcal_url"].is_string()) {
        std::string stored = s["gcal_url"].get<std::string>();
        ReadLink link = read_link(stored);
        s["gcal_url"] = link.plain;
        link_plain_ = link.plain;
        link_stored_ =
            stored; // a plain (old) form does not carry the prefix and is protected at the next save
    }
}

// Moves the unreadable file to a name of its own, or copies it when the move fails. Only when both
// fail is blocked_ set; it then stays set for the life of the store and save() writes nothing.
void Store::set_aside(const std::string& why) {
    auto stamp = format_iso(now());
    std::string compact;
    // Drops dashes and colons and turns the T into a dash: 2025-03-01T08:05:00 would become
    // 20250301-080500.
    for (char c : stamp)
        if (c != '-' && c != ':')
            compact += c == 'T' ? '-' : c;
    fs::path aside = file_;
    aside += ".corrupt-" + compact;
    std::error_code ec;
    // Looks for a free name, since a rename can replace an existing file: a second file with the
    // same stamp gets "-2", the next "-3".
    for (int n = 2; fs::exists(aside, ec); ++n) {
        aside = file_;
        aside += ".corrupt-" + compact + "-" + std::to_string(n);
    }
    fs::rename(file_, aside, ec);
    if (ec) {
        std::error_code copy_ec;
        fs::copy_file(file_, aside, copy_ec);
        if (copy_ec) {
            blocked_ = true;
            load_problem_ =
                "Your data file could not be read (" + why +
                ") and could not be set aside, so Tockwell will not write over it: " + file_.string();
            load_summary_ = "Your data file could not be read; Tockwell will not write over it.";
            std::cerr << "Tockwell: " << load_problem_ << '\n';
            return;
        }
    }
    // The copy holds the same private notes as the data file: owner only.
    fs::permissions(aside, fs::perms::owner_read | fs::perms::owner_write, ec);
    // While restoring, file_ holds the last good copy, so its reason and path go to separate
    // fields and those of the data file survive for the message.
    if (restoring_) {
        copy_why_ = why;
        copy_aside_ = aside;
    } else {
        why_ = why;
        aside_ = aside;
    }
}

fs::path Store::last_good_file() const {
    fs::path p = file_;
    p += ".last-good";
    return p;
}

// After the data file was set aside: starts from the copy the last save kept, put
// back in the data file's place (the copy itself stays as it is).
void Store::start_from_last_good() {
    // A last good copy that fails to load leads back here through load(); returning at once ends
    // the recursion after one level.
    if (restoring_)
        return;
    std::error_code ec;
    bool restored = false;
    if (!blocked_ && fs::exists(last_good_file(), ec)) {
        auto kept = platform::keep_copy_durably(last_good_file(), file_);
        if (kept.empty()) {
            restoring_ = true;
            load();
            restoring_ = false;
            // set_aside() fills copy_aside_ during the nested load when the copy is unreadable
            // too, so an empty path means the copy was loaded.
            restored = copy_aside_.empty();
        } else {
            std::cerr << "Tockwell: cannot start from the last good copy: " << kept << '\n';
        }
    }
    // A damaged file means this is not the first run: never register start at login again.
    if (!settings().contains("startup_done"))
        settings()["startup_done"] = true;
    // set_aside() has already written the message for this case, and the text below would replace
    // it.
    if (blocked_)
        return;
    load_problem_ =
        "Your data file could not be read (" + why_ + "). It was kept as " + aside_.string() + ", and ";
    if (restored) {
        load_problem_ += "Tockwell started from the last good copy, " + last_good_file().string() +
                         " (your data as it was one save earlier).";
        load_summary_ = "Your data file could not be read; Tockwell started from its last good copy.";
    } else if (!copy_aside_.empty()) {
        load_problem_ += "the last good copy could not be read either (" + copy_why_ + "); it was kept as " +
                         copy_aside_.string() + ". Tockwell started with empty lists.";
        load_summary_ = "Your data file and its last good copy could not be read; Tockwell started empty.";
    } else {
        load_problem_ += "Tockwell started with empty lists.";
        load_summary_ = "Your data file could not be read; Tockwell started with empty lists.";
    }
    std::cerr << "Tockwell: " << load_problem_ << '\n';
}

// Gives the form of the link to write. An unchanged link that is already protected is reused as it
// was, a new or still plain one is protected and remembered, and a cleared one gives empty text.
// If a protected link was read as empty text, its stored form still goes back to the file.
std::string Store::stored_link() {
    auto plain = text_of(settings(), "gcal_url").value_or("");
    bool held = link_stored_.starts_with(kProtectedPrefix);
    if (plain == link_plain_ && (held || plain.empty()))
        return held ? link_stored_ : std::string();
    if (plain.empty())
        return {};
    if (auto stored = protect_link(plain)) {
        link_plain_ = plain;
        link_stored_ = *stored;
        return link_stored_;
    }
    // Never write the secret in the clear: keep what the file had.
    std::cerr << "Tockwell: the calendar link could not be protected and was not saved\n";
    return held ? link_stored_ : std::string();
}

// Puts the stored form of the link into the document just for the dump, then restores the plain
// text that the rest of the program reads. Invalid UTF-8 in a string is written as U+FFFD instead
// of making the dump throw.
std::string Store::serialise() {
    Json& slot = settings()["gcal_url"];
    Json plain = slot;
    slot = stored_link();
    std::string out = doc_.dump(2, ' ', false, Json::error_handler_t::replace);
    slot = std::move(plain);
    return out;
}

bool Store::save() {
    // Counted even if the write fails, because the document in memory has already changed.
    ++revision_;
    if (blocked_) {
        last_error_ = "Not saved: the unreadable data file " + file_.string() + " is kept as it is.";
    } else {
        std::string text;
        try {
            // The text is built before any file is touched, so a failure here leaves both the data
            // file and the last good copy as they were.
            text = serialise();
            keep_last_good();
            last_error_ = platform::write_file_durably(file_, text);
        } catch (const std::exception& e) {
            last_error_ = e.what();
        }
    }
    if (last_error_.empty())
        return true;
    std::cerr << "Tockwell: save failed: " << last_error_ << '\n';
    if (on_save_failed)
        on_save_failed(last_error_);
    return false;
}

// The file about to be replaced was written whole by a save (or loaded at start):
// it stays as the last good copy. A failure costs only the copy, never the save.
void Store::keep_last_good() {
    std::error_code ec;
    // Before the first save there is nothing to keep.
    if (!fs::exists(file_, ec))
        return;
    if (auto err = platform::keep_copy_durably(file_, last_good_file()); !err.empty())
        std::cerr << "Tockwell: cannot keep the last good copy: " << err << '\n';
}

// Returns the first match, or null. A record without a readable id never matches. The pointer
// leads into the list, so appending or deleting an alarm can invalidate it.
Json* Store::get(std::string_view id) {
    for (auto& a : alarms())
        if (text_of(a, "id") == id)
            return &a;
    return nullptr;
}

bool Store::upsert(const Json& rec) {
    auto id = text_of(rec, "id");
    Json* existing = id ? get(*id) : nullptr;
    if (existing) {
        // A caller may edit the record it got from get() and pass that same record back; then
        // there is nothing to copy. A record without an id is always appended.
        if (existing != &rec)
            *existing = rec;
    } else {
        alarms().push_back(rec);
    }
    return save();
}

bool Store::delete_alarm(std::string_view id) {
    Json& list = alarms();
    Json kept = Json::array();
    // Moves the survivors, in order, into a new array, so earlier pointers into the list go stale.
    // Records without a readable id are kept.
    for (auto& a : list)
        if (text_of(a, "id") != id)
            kept.push_back(std::move(a));
    list = std::move(kept);
    return save();
}

Json* Store::alarm_for_note(std::string_view note_id) {
    for (auto& a : alarms())
        if (text_of(a, "note_id") == note_id)
            return &a;
    return nullptr;
}

} // namespace tw
