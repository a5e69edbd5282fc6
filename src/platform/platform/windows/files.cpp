/*
 * Puts new contents or a copy under a file name in such a way that the name does not show a
 * half-written file. Both functions prepare a ".tmp" neighbour and then rename it over the final
 * name. They return an empty string on success and a message on failure. Calls for the same path
 * must not overlap, since they would share the temporary name.
 */
#include "platform/platform.h"
#include "platform/windows/wide.h"

namespace tw::platform {

std::string write_file_durably(const std::filesystem::path& target, std::string_view bytes) {
    auto tmp = target;
    tmp += L".tmp";
    HANDLE h =
        CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "cannot create " + narrow(tmp.wstring()) + ": " + last_error_text(GetLastError());
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // WriteFile counts in 32 bits, so the data goes out in pieces of at most 1 GiB: 2.5 GiB
        // takes at least three calls.
        DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr)) {
            // Read before the clean-up calls, which can overwrite the thread's last error.
            DWORD err = GetLastError();
            CloseHandle(h);
            DeleteFileW(tmp.c_str());
            return "cannot write " + narrow(tmp.wstring()) + ": " + last_error_text(err);
        }
        p += written;
        left -= written;
    }
    // The bytes must be on disk before the rename, or a power cut could leave the new name on
    // missing data.
    if (!FlushFileBuffers(h)) {
        DWORD err = GetLastError();
        CloseHandle(h);
        DeleteFileW(tmp.c_str());
        return "cannot flush " + narrow(tmp.wstring()) + ": " + last_error_text(err);
    }
    // The file was opened without sharing, so the rename would fail while this handle is open.
    CloseHandle(h);
    if (!MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD err = GetLastError();
        DeleteFileW(tmp.c_str());
        return "cannot replace " + narrow(target.wstring()) + ": " + last_error_text(err);
    }
    return {};
}

// When linked, the copy is the same file as the source until the source is replaced by a rename,
// as write_file_durably does; writing into the source in place would change the copy too.
std::string keep_copy_durably(const std::filesystem::path& source, const std::filesystem::path& copy) {
    auto tmp = copy;
    tmp += L".tmp";
    DeleteFileW(tmp.c_str()); // left by a run that stopped half-way
    // A second name for the source costs no space and no data flush; where links are
    // not allowed (FAT, some shares), copy the bytes and flush them.
    if (!CreateHardLinkW(tmp.c_str(), source.c_str(), nullptr)) {
        if (!CopyFileW(source.c_str(), tmp.c_str(), FALSE))
            return "cannot copy " + narrow(source.wstring()) + ": " + last_error_text(GetLastError());
        // FlushFileBuffers needs a handle with write access; OPEN_EXISTING leaves the copied bytes
        // alone.
        HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
        bool flushed = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
        DWORD err = GetLastError();
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
        if (!flushed) {
            DeleteFileW(tmp.c_str());
            return "cannot flush " + narrow(tmp.wstring()) + ": " + last_error_text(err);
        }
    }
    if (!MoveFileExW(tmp.c_str(), copy.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD err = GetLastError();
        DeleteFileW(tmp.c_str());
        return "cannot replace " + narrow(copy.wstring()) + ": " + last_error_text(err);
    }
    return {};
}

} // namespace tw::platform
