// Self-update from an update source that an office shares among its PCs: a
// folder or a web address holding "version.txt" and the new executable.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tw {

inline constexpr std::chrono::milliseconds UPDATE_TIMEOUT{15000};
inline constexpr size_t UPDATE_MAX_BYTES = size_t{512} << 20;
// A real executable is never this small: a shorter download is an error page or a stub.
inline constexpr size_t UPDATE_MIN_BYTES = 100000;

// A refused or failed read, check or install; what() is the text for the user.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when source is a web base address: it begins with http:// or https://,
// in any case. Anything else is a folder path (local, mapped or UNC).
bool is_web_source(std::string_view source);
// The address of one file of a web source: every trailing "/" removed, then
// exactly one "/" and the file name.
std::string remote_address(std::string_view source, std::string_view name);

struct RemoteOptions {
    std::chrono::milliseconds timeout = UPDATE_TIMEOUT; // connecting, and each wait for data
    size_t max_bytes = UPDATE_MAX_BYTES;
};

// The whole content of one named file of the source. Throws UpdateError with the
// HTTP client's or the file system's message.
std::string _read_remote(const std::string& source, const std::string& name,
                         const RemoteOptions& options = {});

using VersionTuple = std::array<long long, 3>;
// "2.1" -> {2, 1, 0}; parts that are not whole numbers count as 0; cut to three.
VersionTuple _version_tuple(std::string_view text);

struct VersionFile {
    std::string version = "0"; // first non-blank line, trimmed; "0" when there is none
    std::string note;          // second non-blank line, trimmed
};
// Reads the bytes of a version.txt: UTF-8 (invalid sequences become U+FFFD), a
// leading byte-order mark dropped, lines split at LF, CR and CR LF.
VersionFile read_version_file(std::string_view bytes);

struct UpdateCheck {
    bool available = false; // the remote version is newer than the local one
    std::string remote;     // the version text as written in the file (trimmed)
    std::string note;
};
// version.txt holds a version and a note: anything bigger is not one.
inline constexpr size_t VERSION_MAX_BYTES = size_t{1} << 20;
// Reads "version.txt" (at most VERSION_MAX_BYTES) from the source and compares it
// with the local version. Throws UpdateError when the source cannot be read.
UpdateCheck check_update(const std::string& source, const RemoteOptions& options = {},
                         std::string_view local_version = TOCKWELL_VERSION);

// The running program as an install sees it.
struct UpdateTarget {
    std::filesystem::path exe; // the running executable
    bool packaged = false;     // a packaged run, not a development run from a build folder
    bool can_install = false;  // whether this system installs updates itself (Windows)
    RemoteOptions remote;
};
// True unless exe is empty or lies inside a CMake build folder (a development run).
bool running_packaged(const std::filesystem::path& exe);
UpdateTarget running_program();

inline constexpr const char* NOT_HERE_TEXT =
    "Updates install only on Windows. On Linux, update Tockwell with your package manager.";
inline constexpr const char* NOT_PACKAGED_TEXT = "Updates only apply to the packaged .exe.";
inline constexpr const char* FOLDER_BUILD_TEXT =
    "This is the folder build - copy the new folder from the share over this one instead.";
inline constexpr const char* TOO_SMALL_TEXT = "The downloaded file looks wrong (too small).";

// Downloads the new executable, checks its signature against the running one,
// swaps it in ("{exe}" -> "{exe}.old", "{exe}.new" -> "{exe}"), releases the
// single-instance guard and starts it. True when the new program runs: the
// caller must quit at once. Throws UpdateError when refused or failed.
bool apply_update(const std::string& source, const UpdateTarget& target = running_program());
// Moves "{exe}" to "{exe}.old" and "{exe}.new" to "{exe}"; when the second move
// fails, "{exe}" is put back from "{exe}.old". Throws UpdateError.
void swap_in_new(const std::filesystem::path& exe);

// Removes "{exe}.old" left behind by a finished update, only for a packaged run.
// False while the file is still there: the copy that started this one may not have
// let go of it yet, so the caller tries again a little later.
bool cleanup_old_update(const UpdateTarget& target = running_program());

// ---- What the Settings page shows ---------------------------------------------
enum class UpdateTone { Muted, Green, Orange, Red };

struct UpdateReport {
    enum class Kind { NoSource, Failed, UpToDate, Available, Installed };
    Kind kind = Kind::Failed;
    std::string text; // for the update status line; empty for Available and Installed
    UpdateTone tone = UpdateTone::Muted;
    std::string remote, note; // for Available
};

inline constexpr const char* CHECKING_TEXT = "Checking\u2026";
inline constexpr const char* UPDATE_QUESTION_TITLE = "Update available";
// "Version {remote} is available." a blank line, the note, a blank line, "Install it now?"
std::string update_question(const UpdateReport& available);
// The line after the user declined to install now.
UpdateReport update_declined(const std::string& remote);

// "Check for updates": blocking (it reads the source), so run it on a worker.
UpdateReport check_for_updates(const std::string& source, const RemoteOptions& options = {},
                               std::string_view local_version = TOCKWELL_VERSION);
// The install after the user said yes: blocking, run it on a worker. Installed
// means the new program has been started and this one must quit.
UpdateReport install_update(const std::string& source, const UpdateTarget& target = running_program());

} // namespace tw
