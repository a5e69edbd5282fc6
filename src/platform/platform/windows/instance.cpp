#include "platform/platform.h"
#include "platform/windows/wide.h"

namespace tw::platform {

namespace {
HANDLE g_mutex = nullptr;
}

bool claim_single_instance(const std::filesystem::path&, const std::filesystem::path&) {
    if (g_mutex)
        return true;
    HANDLE h = CreateMutexW(nullptr, FALSE, L"Global\\Tockwell.Vontrellis.Dravimo");
    DWORD err = GetLastError();
    if (!h)
        return true; // a failing call means running as the only copy
    if (err == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    g_mutex = h; // held, and the name taken, until the process ends
    return true;
}

void release_single_instance() {
    if (g_mutex) {
        CloseHandle(g_mutex);
        g_mutex = nullptr;
    }
}

} // namespace tw::platform
