/*
 * Creates, finds and deletes the entry that starts the program at login, with one branch for
 * Windows shortcuts and one for XDG desktop files. Writing, checking and removing all ask
 * STARTUP_FILE() for the path, so they agree on one location. On Windows an older script may sit
 * in the same folder; removal and migration touch it only after legacy_script_target has
 * recognised its exact text.
 */
#include "desktop/startup.h"

#include "platform/platform.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tw {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
fs::path startup_dir() {
    auto appdata = platform::env("APPDATA");
    fs::path base = appdata && !appdata->empty() ? fs::u8path(*appdata)
                                                 : fs::u8path(platform::env("USERPROFILE").value_or("."));
    return base / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup";
}

// Joins byte pairs, low byte first: 41 00 becomes U+0041. An odd byte at the end is dropped. The
// casts to unsigned char keep a byte of 0x80 or more from being sign-extended into the other half.
std::u16string utf16le(const std::string& bytes) {
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

// Nothing when the file cannot be opened, which callers treat like a missing file; an empty file
// gives an empty string instead.
std::optional<std::string> read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}
#endif

// A missing file is no error: fs::remove then returns false and leaves ec clear, so only a real
// refusal throws.
void remove_file(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
    if (ec)
        throw std::runtime_error("cannot remove " + file.string() + ": " + ec.message());
}

} // namespace

fs::path STARTUP_FILE() {
#ifdef _WIN32
    return startup_dir() / "Tockwell.lnk";
#else
    auto xdg = platform::env("XDG_CONFIG_HOME");
    // An empty XDG_CONFIG_HOME counts as unset. With HOME=/home/u the entry is then
    // /home/u/.config/autostart/tockwell.desktop.
    fs::path base =
        xdg && !xdg->empty() ? fs::path(*xdg) : fs::path(platform::env("HOME").value_or(".")) / ".config";
    return base / "autostart" / "tockwell.desktop";
#endif
}

#ifdef _WIN32
fs::path LEGACY_STARTUP_SCRIPT() {
    return startup_dir() / "Tockwell.vbs";
}

std::optional<fs::path> legacy_script_target(const std::string& bytes) {
    // Written as UTF-16 LE with a byte-order mark, or by the oldest versions as UTF-8.
    std::u16string text;
    if (bytes.rfind("\xFF\xFE", 0) == 0)
        text = utf16le(bytes.substr(2));
    else
        try {
            // The path class serves only as a UTF-8 to UTF-16 converter here; the text is still a
            // whole script, not a path.
            text = fs::u8path(bytes).u16string();
        } catch (const std::exception&) {
            return std::nullopt; // not UTF-8: not ours
        }
    const std::u16string head = u"CreateObject(\"WScript.Shell\").Run \"\"\"", tail = u"\"\"\", 0, False";
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0)
        text.resize(text.size() - 2);
    // The size test comes first: it demands at least one character between head and tail, and
    // keeps the subtraction in the last comparison from wrapping below zero.
    if (text.size() <= head.size() + tail.size() || text.rfind(head, 0) != 0 ||
        text.compare(text.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    std::u16string path = text.substr(head.size(), text.size() - head.size() - tail.size());
    // A quote or line break inside the path would mean the script holds more than the one command,
    // so it is not recognised.
    if (path.find_first_of(u"\"\r\n") != std::u16string::npos)
        return std::nullopt;
    return fs::path(path);
}
#else
std::string startup_entry(const fs::path& exe) {
    std::string quoted = "\"";
    for (char c : exe.string()) {
        if (c == '"' || c == '\\' || c == '`' || c == '$')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return "[Desktop Entry]\nType=Application\nName=Tockwell\nComment=Alarms that cannot be ignored\nExec=" +
           quoted + "\nIcon=tockwell\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}
#endif

void write_startup(const fs::path& exe) {
    fs::path file = STARTUP_FILE();
    fs::create_directories(file.parent_path());
#ifdef _WIN32
    // The native form: the generic one would fold the two backslashes of a UNC path into one.
    fs::path target = exe;
    target.make_preferred();
    const std::string error = platform::write_shortcut(file, {target, target.parent_path()});
    if (!error.empty())
        throw std::runtime_error(error);
#else
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    out << startup_entry(exe);
    // Buffered bytes may reach the disk only on close, so a full disk can first show here; hence
    // the second check of the stream.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
#endif
}

bool startup_exists() {
    std::error_code ec;
    // With the error_code form, a location that cannot be examined counts as having no entry
    // instead of throwing.
    return fs::exists(STARTUP_FILE(), ec);
}

void remove_startup() {
    remove_file(STARTUP_FILE());
#ifdef _WIN32
    const fs::path script = LEGACY_STARTUP_SCRIPT();
    // A file of that name with any other content stays where it is.
    if (auto bytes = read_bytes(script); bytes && legacy_script_target(*bytes))
        remove_file(script);
#endif
}

bool migrate_startup([[maybe_unused]] const fs::path& exe) {
#ifdef _WIN32
    const fs::path script = LEGACY_STARTUP_SCRIPT();
    const auto bytes = read_bytes(script);
    const auto target = bytes ? legacy_script_target(*bytes) : std::nullopt;
    if (!target)
        return false; // none, or not ours: left alone
    std::error_code ec;
    try {
        // is_regular_file gives false on an error too, so an unreachable old target falls back to
        // exe.
        write_startup(fs::is_regular_file(*target, ec) ? *target : exe);
    } catch (const std::exception&) {
        return false; // the script keeps working until the shortcut can be written
    }
    fs::remove(script, ec);
    return true;
#else
    return false;
#endif
}

} // namespace tw
