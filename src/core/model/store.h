// The one store of alarms, notes and settings, loaded once and written whole
// after every change.
#pragma once

#include "model/records.h"
#include "model/settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tw {

class Store {
public:
    // Starts from empty lists and the default settings, then loads data_file.
    explicit Store(std::filesystem::path data_file);

    // Reads the file; a missing file keeps the defaults. A file that cannot be read
    // is moved aside (never overwritten) and load_problem() says so.
    void load();
    // The heap a load of a file of that size takes: its text, then its records
    // (about five times its size).
    static size_t load_heap_bytes(size_t file_bytes) { return file_bytes * 6; }
    // Writes the whole document atomically and durably. False on failure, which is
    // also written to stderr and handed to on_save_failed; the old file stays whole.
    bool save();

    Json& alarms() { return doc_["alarms"]; }
    Json& notes() { return doc_["notes"]; }
    Json& settings() { return doc_["settings"]; }

    Json* get(std::string_view id);
    // Replaces the alarm with the same id in place, or appends it; then saves.
    bool upsert(const Json& rec);
    // Removes every alarm with that id (none is no error); then saves.
    bool delete_alarm(std::string_view id);
    Json* alarm_for_note(std::string_view note_id);

    // What went wrong at load, for the user, in full (both files' paths); empty when
    // nothing did. load_summary() says it in one short line.
    const std::string& load_problem() const { return load_problem_; }
    const std::string& load_summary() const { return load_summary_; }
    // Where every save keeps the file it replaces; the start falls back on it.
    std::filesystem::path last_good_file() const;
    // The last save's failure; empty after a save that worked.
    const std::string& last_error() const { return last_error_; }
    const std::filesystem::path& file() const { return file_; }
    // Moves on with every load and save: every change is followed by a save.
    uint64_t revision() const { return revision_; }

    std::function<void(const std::string&)> on_save_failed;

    // The document exactly as save() writes it.
    std::string serialise();

private:
    void reset();
    void set_aside(const std::string& why);
    void start_from_last_good();
    void keep_last_good();
    std::string stored_link();

    std::filesystem::path file_;
    Json doc_;
    std::string load_problem_;
    std::string load_summary_;
    // Why the data file (and the last good copy) could not be read, and where each was kept.
    std::string why_, copy_why_;
    std::filesystem::path aside_, copy_aside_;
    bool restoring_ = false;
    std::string last_error_;
    uint64_t revision_ = 0;
    bool blocked_ = false; // an unreadable file could not be moved aside: never overwrite it
    // The calendar link as last read or written: its plain text and stored form.
    std::string link_plain_;
    std::string link_stored_;
};

} // namespace tw
