/*
 * Writes and reads Windows shortcut files through the shell's own COM object. Both functions first
 * set up COM for the thread, then create a shell link and use its IPersistFile interface to save
 * or load the file. Writing reports failure as a message, and an empty string means success;
 * reading returns nothing on any failed step.
 */
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <objbase.h>
#include <objidl.h>
#include <shlguid.h>
#include <shobjidl.h>

#include <iterator>

namespace tw::platform {

namespace {

// COM for the calling thread, for as long as it lives; a thread that already has
// it (Qt's UI thread, in either apartment) keeps its own.
class ComScope {
public:
    ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        // S_FALSE, for COM already set up in the same mode, is a success too and needs its own
        // CoUninitialize.
        if (SUCCEEDED(hr_))
            CoUninitialize();
    }
    // RPC_E_CHANGED_MODE means the thread already has COM in the other apartment; it can be used
    // but must not be closed from here.
    bool usable() const { return SUCCEEDED(hr_) || hr_ == RPC_E_CHANGED_MODE; }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT hr_;
};

// Owns one reference. Declare it after the ComScope, so that the object is released before COM is
// shut down.
template <class T> struct Released {
    T* p = nullptr;
    ~Released() {
        if (p)
            p->Release();
    }
};

std::string hresult_text(const char* what, HRESULT hr) {
    return std::string(what) + ": " + last_error_text(static_cast<DWORD>(hr));
}

} // namespace

std::string write_shortcut(const std::filesystem::path& link, const Shortcut& shortcut) {
    ComScope com;
    if (!com.usable())
        return "COM is not available";
    Released<IShellLinkW> sl;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&sl.p));
    if (FAILED(hr))
        return hresult_text("cannot make a shortcut", hr);
    // hr is assigned inside the conditions, so the message carries the code of the call that
    // failed.
    if (FAILED(hr = sl.p->SetPath(shortcut.target.native().c_str())) ||
        FAILED(hr = sl.p->SetWorkingDirectory(shortcut.working_dir.native().c_str())))
        return hresult_text("cannot set the shortcut's target", hr);
    // A second interface of the same object, with a reference of its own to release.
    Released<IPersistFile> file;
    if (FAILED(hr = sl.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))))
        return hresult_text("cannot save the shortcut", hr);
    if (FAILED(hr = file.p->Save(link.native().c_str(), TRUE)))
        return hresult_text(("cannot write " + narrow(link.native())).c_str(), hr);
    return {};
}

std::optional<Shortcut> read_shortcut(const std::filesystem::path& link) {
    ComScope com;
    if (!com.usable())
        return std::nullopt;
    Released<IShellLinkW> sl;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&sl.p))))
        return std::nullopt;
    Released<IPersistFile> file;
    // The link has to be loaded before GetPath and GetWorkingDirectory have anything to return.
    if (FAILED(sl.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) ||
        FAILED(file.p->Load(link.native().c_str(), STGM_READ)))
        return std::nullopt;
    wchar_t target[MAX_PATH * 4] = {}, dir[MAX_PATH * 4] = {};
    // A link without a file path, such as one to a shell folder, gives S_FALSE, which is no
    // failure, so target can come back empty.
    if (FAILED(sl.p->GetPath(target, static_cast<int>(std::size(target)), nullptr, 0)) ||
        FAILED(sl.p->GetWorkingDirectory(dir, static_cast<int>(std::size(dir)))))
        return std::nullopt;
    return Shortcut{target, dir};
}

} // namespace tw::platform
