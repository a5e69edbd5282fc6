/*
 * Replaces a file's content in one step: the bytes go to a sibling with .tmp added to its name,
 * are flushed to disk, and only then is that file renamed over the target. A failed write, flush
 * or rename deletes the temporary file. The result is an empty string on success, else a message.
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
        // WriteFile counts in a DWORD, so a large buffer goes out in pieces of at most 1 GiB.
        DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(h, p, chunk, &written, nullptr)) {
            // Read before the clean-up calls, which may overwrite the last error.
            DWORD err = GetLastError();
            CloseHandle(h);
            DeleteFileW(tmp.c_str());
            return "cannot write " + narrow(tmp.wstring()) + ": " + last_error_text(err);
        }
        p += written;
        left -= written;
    }
    if (!FlushFileBuffers(h)) {
        DWORD err = GetLastError();
        CloseHandle(h);
        DeleteFileW(tmp.c_str());
        return "cannot flush " + narrow(tmp.wstring()) + ": " + last_error_text(err);
    }
    CloseHandle(h);
    if (!MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD err = GetLastError();
        DeleteFileW(tmp.c_str());
        return "cannot replace " + narrow(target.wstring()) + ": " + last_error_text(err);
    }
    return {};
}

} // namespace tw::platform
