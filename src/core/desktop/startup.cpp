/*
 * Adds, finds and removes the one file that makes the system start the program at login.
 * STARTUP_FILE works out the place for the platform and startup_entry the content; write_startup
 * joins the two. The path is worked out anew from the environment on each call, so nothing is
 * remembered between them.
 */
#include "desktop/startup.h"

#include "platform/platform.h"

#include <fstream>
#include <stdexcept>

namespace tw {

namespace fs = std::filesystem;

fs::path STARTUP_FILE() {
#ifdef _WIN32
    auto appdata = platform::env("APPDATA");
    fs::path base = appdata && !appdata->empty() ? fs::u8path(*appdata)
                                                 : fs::u8path(platform::env("USERPROFILE").value_or("."));
    return base / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Startup" / "Tockwell.vbs";
#else
    auto xdg = platform::env("XDG_CONFIG_HOME");
    // An XDG_CONFIG_HOME that is set but empty counts as unset, and .config under the home folder
    // is used.
    fs::path base =
        xdg && !xdg->empty() ? fs::path(*xdg) : fs::path(platform::env("HOME").value_or(".")) / ".config";
    return base / "autostart" / "tockwell.desktop";
#endif
}

std::string startup_entry(const fs::path& exe) {
#ifdef _WIN32
    // UTF-16 LE with a byte-order mark: the Script Host reads a BOM-less file as
    // the ANSI code page, which breaks paths with letters outside it.
    // The native form: the generic one would fold the two backslashes of a UNC path into one.
    std::u16string line =
        u"CreateObject(\"WScript.Shell\").Run \"\"\"" + exe.u16string() + u"\"\"\", 0, False\r\n";
    for (auto& c : line)
        if (c == u'/')
            c = u'\\';
    std::string out = "\xFF\xFE";
    for (char16_t c : line) {
        // Little-endian puts the low byte first: the letter A, 0x0041, is written as 41 00.
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
#else
    std::string quoted = "\"";
    for (char c : exe.string()) {
        if (c == '"' || c == '\\' || c == '`' || c == '$')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return "[Desktop Entry]\nType=Application\nName=Tockwell\nComment=Alarms that cannot be ignored\nExec=" +
           quoted + "\nIcon=tockwell\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
#endif
}

void write_startup(const fs::path& exe) {
    fs::path file = STARTUP_FILE();
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
    out << startup_entry(exe);
    // The stream buffers, so a full disk may show only when close flushes; the second check
    // catches that.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

bool startup_exists() {
    // With an error code exists does not throw; a path that cannot be examined counts as no entry.
    std::error_code ec;
    return fs::exists(STARTUP_FILE(), ec);
}

void remove_startup() {
    std::error_code ec;
    fs::path file = STARTUP_FILE();
    // Removing a missing file returns false but leaves ec clear, so it is no failure.
    fs::remove(file, ec);
    if (ec)
        throw std::runtime_error("cannot remove " + file.string() + ": " + ec.message());
}

} // namespace tw
