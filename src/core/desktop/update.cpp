/*
 * Checks an update source for a newer version and installs it over the running executable. Both
 * paths fetch through _read_remote, which picks HTTP or a folder read from the form of the source.
 * check_for_updates and install_update wrap check_update and apply_update and turn their
 * exceptions into an UpdateReport. An install runs in a fixed order: download, write beside the
 * executable, verify the signer, swap the names, release the instance guard, start the new copy.
 */
#include "desktop/update.h"

#include "desktop/single_instance.h"
#include "model/text.h"
#include "platform/http_text.h"
#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace tw {

namespace fs = std::filesystem;

namespace {

constexpr const char* USER_AGENT = "Tockwell/" TOCKWELL_VERSION;

using platform::http_text::starts_with_nocase;

// Keeps letters, digits and - _ . ~ and writes every other byte as % and two hex digits: "My
// App.exe" becomes "My%20App.exe". The unsigned cast matters because a negative char would index
// outside HEX.
std::string percent_encoded(std::string_view name) {
    static constexpr const char* HEX = "0123456789ABCDEF";
    std::string out;
    for (char ch : name) {
        auto c = static_cast<unsigned char>(ch);
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.' || c == '~';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string utf8(const fs::path& p) {
    std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Whole multiples read as MiB, anything else as an exact count: 1048576 gives "1 MiB", 1000 gives
// "1000 bytes".
std::string size_text(size_t bytes) {
    constexpr size_t MiB = size_t{1} << 20;
    return bytes % MiB == 0 ? std::to_string(bytes / MiB) + " MiB" : std::to_string(bytes) + " bytes";
}

std::string read_folder_file(const fs::path& file, size_t max_bytes) {
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec)
        throw UpdateError("Cannot read \"" + utf8(file) + "\": " + ec.message() + ".");
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (size > max_bytes)
        throw UpdateError("\"" + utf8(file) + "\" is larger than " + size_text(max_bytes) + ".");
    // The library does not clear errno by itself; without this an older, unrelated error could end
    // up in the message.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw UpdateError(
            "Cannot read \"" + utf8(file) +
            "\": " + (errno ? std::generic_category().message(errno) : std::string("cannot open it")) + ".");
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The file may have shrunk since its size was taken; only the bytes that arrived are kept.
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (in.bad())
        throw UpdateError("Cannot read \"" + utf8(file) + "\".");
    return bytes;
}

fs::path with_suffix(const fs::path& p, const char* suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

void write_whole(const fs::path& file, std::string_view bytes) {
    errno = 0;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (out)
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes, so a late write error still sets the stream's failure state and is caught
    // below.
    if (out)
        out.close();
    if (!out) {
        std::string why = errno ? std::generic_category().message(errno) : std::string("write failed");
        throw UpdateError("Cannot write \"" + utf8(file) + "\": " + why + ".");
    }
}

} // namespace

bool is_web_source(std::string_view source) {
    return starts_with_nocase(source, "http://") || starts_with_nocase(source, "https://");
}

std::string remote_address(std::string_view source, std::string_view name) {
    while (!source.empty() && source.back() == '/')
        source.remove_suffix(1);
    return std::string(source) + "/" + percent_encoded(name);
}

std::string _read_remote(const std::string& source, const std::string& name, const RemoteOptions& options) {
    if (is_web_source(source)) {
        platform::HttpResult got =
            platform::http_get(remote_address(source, name), USER_AGENT, options.timeout, options.max_bytes);
        if (!got.ok)
            throw UpdateError(got.error);
        // got.body is a member, not a local variable, so without std::move the return would copy
        // the whole download.
        return std::move(got.body);
    }
    return read_folder_file(fs::u8path(source) / fs::u8path(name), options.max_bytes);
}

VersionTuple _version_tuple(std::string_view text) {
    text = trim(text);
    VersionTuple out{0, 0, 0};
    size_t index = 0;
    for (size_t start = 0; index < out.size(); ++index) {
        size_t dot = text.find('.', start);
        out[index] =
            parse_whole(text.substr(start, dot == std::string_view::npos ? dot : dot - start)).value_or(0);
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return out;
}

VersionFile read_version_file(std::string_view bytes) {
    std::string text = utf8_lossy(bytes);
    // What many Windows editors put first; otherwise the first number reads 0.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    // These views point into text, so text must not change from here on; the byte-order mark is
    // erased before for that reason.
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty() && lines.size() < 2) {
        size_t end = rest.find_first_of("\r\n");
        std::string_view line = trim(rest.substr(0, end));
        if (!line.empty())
            lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        size_t skip = rest.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        rest.remove_prefix(end + skip);
    }
    VersionFile out;
    if (!lines.empty())
        out.version = std::string(lines[0]);
    if (lines.size() > 1)
        out.note = std::string(lines[1]);
    return out;
}

UpdateCheck check_update(const std::string& source, const RemoteOptions& options,
                         std::string_view local_version) {
    RemoteOptions capped = options;
    // The smaller limit wins, so a caller may lower the cap but not raise it.
    capped.max_bytes = std::min(options.max_bytes, VERSION_MAX_BYTES);
    VersionFile file = read_version_file(_read_remote(source, "version.txt", capped));
    UpdateCheck out;
    // Arrays compare part by part as numbers: {2, 10, 0} is newer than {2, 9, 5}, though as text
    // "2.10" sorts before "2.9". Equal versions are not an update.
    out.available = _version_tuple(file.version) > _version_tuple(local_version);
    out.remote = std::move(file.version);
    out.note = std::move(file.note);
    return out;
}

bool running_packaged(const fs::path& exe) {
    if (exe.empty())
        return false;
    std::error_code ec;
    fs::path dir = exe.parent_path();
    // Looks in the executable's own folder and up to three above it, so exe in build/src/app still
    // finds build/CMakeCache.txt.
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
        if (fs::exists(dir / "CMakeCache.txt", ec))
            return false;
        // The root is its own parent; going on would only test it again.
        if (dir == dir.parent_path())
            break;
        dir = dir.parent_path();
    }
    return true;
}

UpdateTarget running_program() {
    UpdateTarget t;
    t.exe = platform::executable_path();
    t.packaged = running_packaged(t.exe);
#ifdef _WIN32
    t.can_install = true;
#endif
    return t;
}

// Two moves rather than an overwrite, because Windows lets a running executable be renamed but not
// written over. move_file reports failure as a non-empty text.
void swap_in_new(const fs::path& exe) {
    const fs::path old = with_suffix(exe, ".old"), fresh = with_suffix(exe, ".new");
    if (std::string err = platform::move_file(exe, old); !err.empty())
        throw UpdateError("Cannot rename \"" + utf8(exe) + "\": " + err);
    if (std::string err = platform::move_file(fresh, exe); !err.empty()) {
        // Never leave the installation without an executable under its own name.
        if (std::string back = platform::move_file(old, exe); !back.empty())
            throw UpdateError("Cannot put the new version in place: " + err +
                              " The previous version is in \"" + utf8(old) + "\".");
        throw UpdateError("Cannot put the new version in place: " + err);
    }
}

// Either returns true or throws. The refusals come before any download, and until swap_in_new the
// installed executable is untouched.
bool apply_update(const std::string& source, const UpdateTarget& target) {
    if (!target.can_install)
        throw UpdateError(NOT_HERE_TEXT);
    if (!target.packaged || target.exe.empty())
        throw UpdateError(NOT_PACKAGED_TEXT);
    const fs::path& exe = target.exe;
    std::error_code ec;
    if (fs::is_directory(exe.parent_path() / "_internal", ec))
        throw UpdateError(FOLDER_BUILD_TEXT);

    std::string bytes = _read_remote(source, utf8(exe.filename()), target.remote);
    if (bytes.size() < UPDATE_MIN_BYTES)
        throw UpdateError(TOO_SMALL_TEXT);

    // Written in the executable's own folder, so that the swap is a rename within one folder.
    const fs::path fresh = with_suffix(exe, ".new");
    write_whole(fresh, bytes);
    bytes = {};
    // Verified before the swap, while exe is still the running program's file to compare with; a
    // rejected download is deleted again.
    if (std::string bad = platform::verify_same_signer(fresh, exe); !bad.empty()) {
        fs::remove(fresh, ec);
        throw UpdateError(bad);
    }

    fs::remove(with_suffix(exe, ".old"), ec); // a left-over that stays makes the next step fail
    swap_in_new(exe);

    // The new copy must find the guard free, or it would leave a show request and end.
    platform::release_single_instance();
    // The swap is not undone when the start fails: this process goes on running and takes the
    // guard back, while the new file stays in place.
    if (std::string err = platform::start_detached(exe); !err.empty()) {
        reclaim_single_instance();
        throw UpdateError("The new version is in place but did not start: " + err);
    }
    return true;
}

// True also when there is nothing to clean, so a caller that retries on false stops at once for a
// development run.
bool cleanup_old_update(const UpdateTarget& target) {
    if (!target.packaged || target.exe.empty())
        return true;
    std::error_code ec;
    const fs::path old = with_suffix(target.exe, ".old");
    if (fs::exists(old, ec))
        fs::remove(old, ec);
    // Judged by whether the file is still there, not by what remove returned.
    return !fs::exists(old, ec);
}

std::string update_question(const UpdateReport& available) {
    return "Version " + available.remote + " is available.\n\n" + available.note + "\n\nInstall it now?";
}

// The note is left empty here; only the version is carried on.
UpdateReport update_declined(const std::string& remote) {
    UpdateReport r;
    r.kind = UpdateReport::Kind::Available;
    r.text = "Version " + remote + " is waiting.";
    r.tone = UpdateTone::Orange;
    r.remote = remote;
    return r;
}

UpdateReport check_for_updates(const std::string& source, const RemoteOptions& options,
                               std::string_view local_version) {
    UpdateReport r;
    if (source.empty()) {
        r.kind = UpdateReport::Kind::NoSource;
        r.text = "Set an update folder or link first.";
        r.tone = UpdateTone::Orange;
        return r;
    }
    try {
        UpdateCheck c = check_update(source, options, local_version);
        if (!c.available) {
            r.kind = UpdateReport::Kind::UpToDate;
            r.text = "You are up to date  (v" + std::string(local_version) + ").";
            r.tone = UpdateTone::Green;
            return r;
        }
        // Text and tone keep their defaults in this case: the wording for the user comes from
        // update_question, built from remote and note.
        r.kind = UpdateReport::Kind::Available;
        r.remote = std::move(c.remote);
        r.note = std::move(c.note);
    } catch (const std::exception& e) {
        r.kind = UpdateReport::Kind::Failed;
        r.text = std::string("Could not reach the source: ") + e.what();
        r.tone = UpdateTone::Red;
    }
    return r;
}

// No exception derived from std::exception leaves this function, so a worker can hand the report
// straight on.
UpdateReport install_update(const std::string& source, const UpdateTarget& target) {
    UpdateReport r;
    try {
        // The result needs no check, as apply_update throws whenever it does not return true.
        apply_update(source, target);
        r.kind = UpdateReport::Kind::Installed;
        r.tone = UpdateTone::Green;
    } catch (const std::exception& e) {
        r.kind = UpdateReport::Kind::Failed;
        r.text = std::string("Update failed: ") + e.what();
        r.tone = UpdateTone::Red;
    }
    return r;
}

} // namespace tw
