// The few operating-system services the core needs. Plain C++ types only;
// one implementation per OS (posix/, windows/), chosen by CMake.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tw::platform {

// ---- process and environment -------------------------------------------------
std::filesystem::path executable_path();
// Environment variable as UTF-8; nothing when unset.
std::optional<std::string> env(const char* name);
// Login name of the current user as the OS reports it; empty when unknown.
std::string login_name();
// Network node name of the machine; empty when unknown.
std::string node_name();
// While it lives, the heap is ready for a burst of about `bytes` of small
// allocations (a large data file's records): on Linux the heap takes that room at
// once, and a thread of its own faults the pages in ahead of the allocations; in
// the main heap the stretch also asks for huge pages, so the kernel faults it in
// 2 MB at a time instead of 4 kB. Does nothing for small bursts, for
// bursts over 1 GB, inside another one, and off Linux.
// largest_block: the largest single block it holds (a file's text).
// heap_bursts_work: whether one does anything here (glibc's own allocator, not a
// sanitizer's, and a kernel with transparent huge pages).
bool heap_bursts_work();
// Before any thread starts: the heaps threads allocate from, given the bytes of the
// burst the start-up load will take. The data file loads on a thread while Qt starts
// on the main one, and with a single heap each waits on the other's lock; so threads
// get heaps of their own (four at most), unless the burst would not fit in one
// thread's heap (glibc makes those 64 MB each and grows them a page or so at a
// time): then every thread shares the main heap, where a burst is taken at once.
// False in that case: work beside the load would then put its blocks among the
// load's, where they keep the room the load leaves from going back.
bool plan_heaps(size_t load_bytes);
class HeapBurst {
public:
    HeapBurst(size_t bytes, size_t largest_block);
    ~HeapBurst();
    HeapBurst(const HeapBurst&) = delete;
    HeapBurst& operator=(const HeapBurst&) = delete;

private:
    struct Filler;
    bool active_ = false;
    size_t largest_ = 0;
    std::unique_ptr<Filler> filler_;
};

// ---- local time --------------------------------------------------------------
// Broken-down local wall time of a UTC instant, with the offset in force at that instant.
std::tm local_tm(std::time_t t);
// Inverse of local_tm (mktime); nothing when the wall time cannot be represented.
std::optional<std::time_t> time_from_local(const std::tm& wall);

// ---- time zones ----------------------------------------------------------------
// A zone's offset from UTC in seconds at each UTC instant (seconds since 1970).
class TimeZone {
public:
    virtual ~TimeZone() = default;
    virtual long long offset_at(long long utc) const = 0;
};
// A zone of the system's time-zone data by its IANA name ("Europe/Berlin");
// nothing when the name is unknown or not a plain zone name.
std::shared_ptr<const TimeZone> system_time_zone(std::string_view iana_name);
// The IANA name of a Windows zone, given by key ("W. Europe Standard Time") or by
// display name ("(UTC+01:00) Amsterdam, Berlin, ..."); empty when unknown.
std::string_view iana_of_windows_zone(std::string_view windows_name);
// The Windows key of an IANA name; empty when unknown.
std::string_view windows_zone_of_iana(std::string_view iana_name);

// ---- files -------------------------------------------------------------------
// Writes bytes to target through "target.tmp": write, flush to disk, rename over
// target, flush the folder. Either the old or the new file survives a power cut.
// Returns an empty string on success, else the failure's text.
std::string write_file_durably(const std::filesystem::path& target, std::string_view bytes);
// Makes `copy` a whole copy of `source` through "copy.tmp" (a hard link where the
// file system allows one, else a copy flushed to disk), renamed over `copy`, then
// the folder flushed: `copy` is the old or the new version at every moment. The
// copy is owner-only. Empty string on success, else the failure's text.
std::string keep_copy_durably(const std::filesystem::path& source, const std::filesystem::path& copy);

// ---- secret at rest ----------------------------------------------------------
// Protects a secret for the current user account (Windows: DPAPI; elsewhere a
// per-user key outside the data folder). Nothing on failure.
std::optional<std::string> protect_secret(std::string_view plain);
// Nothing when the blob was not made by this account or was tampered with.
std::optional<std::string> unprotect_secret(std::string_view blob);

// ---- HTTP --------------------------------------------------------------------
struct HttpResult {
    bool ok = false;
    long status = 0;   // the final response's status; 0 when none came
    std::string body;  // the whole body when ok
    std::string error; // why it failed, for the user; never contains the address
};
// One GET of an http:// or https:// address (any other scheme fails), following
// redirects, with a User-Agent header. `timeout` bounds connecting and each wait
// for data; a body over max_bytes fails, and so does a final status outside 200-299.
HttpResult http_get(const std::string& url, const std::string& user_agent, std::chrono::milliseconds timeout,
                    size_t max_bytes);

// ---- single instance ---------------------------------------------------------
// True when no other copy holds the program's instance guard; the guard is then
// held until the process ends. Windows: the named mutex, one for every copy;
// elsewhere an exclusive lock on a file in each of the data folder (no two
// copies write one data file) and the user's own folder (one copy a user).
bool claim_single_instance(const std::filesystem::path& data_dir, const std::filesystem::path& user_dir);
// Releases the guard early (before a self-update starts the new program).
void release_single_instance();

// ---- shell shortcuts (Windows) ------------------------------------------------
struct Shortcut {
    std::filesystem::path target;
    std::filesystem::path working_dir;
};
// Writes a shortcut file (.lnk) at link, replacing one there. Empty on success,
// else why not; off Windows always the latter.
std::string write_shortcut(const std::filesystem::path& link, const Shortcut& shortcut);
// What a shortcut file starts; nothing when it cannot be read (or off Windows).
std::optional<Shortcut> read_shortcut(const std::filesystem::path& link);

// ---- waking the PC -------------------------------------------------------------
// Whether this system can wake itself from sleep at a set time (Windows).
bool wake_timer_supported();
// Arms the process's wake timer for the instant (Windows: a waitable timer that
// resumes the PC from sleep), replacing the time armed before; nothing cancels
// it. False when unsupported or the system refused.
bool arm_wake_timer(std::optional<std::chrono::sys_seconds> at);

// ---- windows of ours -----------------------------------------------------------
// Whether the native window (Windows: its HWND) is the foreground window; true
// where the system has no such rule.
bool is_foreground_window(void* window);
// Flashes the window's taskbar button until it comes to the foreground (Windows);
// nothing elsewhere.
void flash_until_foreground(void* window);

// ---- sound and volume --------------------------------------------------------
// Whether this build can play sound at all.
bool sound_available();
// Loops a WAV file in the background until sound_stop, replacing what played
// before. Failures (no sound server, no device, a damaged file) are silent.
void sound_loop(const std::filesystem::path& wav);
// The same from the bytes of a WAV file held in memory (when no file could be written).
void sound_loop_wav(std::string wav);
// Plays a WAV file once in the background; silent on failure.
void sound_once(const std::filesystem::path& wav);
// Ends every sound of the process.
void sound_stop();
// Pushes the system volume up; safe from any thread. Windows: `steps` volume-up
// commands sent synchronously to window, else the foreground window, else the
// desktop. Elsewhere: unmutes the default output and raises it to 100 % (steps
// unused), without waiting for the sound server.
void push_volume_up(void* window, int steps);
// Puts the output volume and mute state back as they were before the first
// push_volume_up since the last restore; safe from any thread, never waits.
// Where the state cannot be read back this does nothing.
void restore_volume();

// ---- self-update -------------------------------------------------------------
// Empty when candidate carries a valid code signature (Windows: Authenticode)
// whose signer is the same as reference's; otherwise why not, for the user.
// Where code signatures cannot be checked, every file is refused.
std::string verify_same_signer(const std::filesystem::path& candidate,
                               const std::filesystem::path& reference);
// Renames a file (also the running executable on Windows); fails when `to`
// exists. Empty on success, else the system's message.
std::string move_file(const std::filesystem::path& from, const std::filesystem::path& to);
// Starts exe as a new, independent process without arguments and without this
// process's handles. Empty on success, else the system's message.
std::string start_detached(const std::filesystem::path& exe);

} // namespace tw::platform
