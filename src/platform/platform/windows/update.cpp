/*
 * Helps to replace the running program with a downloaded one: it compares the signers of two
 * files, moves a file without overwriting and starts a program on its own. verify_same_signer runs
 * verified_signer on both files and accepts the candidate only if both signatures verify and the
 * identities are equal. move_file and start_detached look at no signature, so a caller has to
 * verify first. All three return an empty string on success, else a reason.
 */
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <optional>

namespace tw::platform {

namespace {

// Only identity decides whether two signers match; display is for messages, since a simple name
// need not be unique.
struct Signer {
    std::wstring identity; // subject and issuer, as the certificate states them
    std::string display;   // the simple name, for messages
};

// Asks for the length first and for the text second. Both counts include the terminator, so 1
// means an empty name and the last character is dropped.
std::wstring name_string(CERT_NAME_BLOB* name) {
    DWORD n = CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, nullptr, 0);
    if (n <= 1)
        return {};
    std::wstring out(n, L'\0');
    n = CertNameToStrW(X509_ASN_ENCODING, name, CERT_X500_NAME_STR, out.data(), n);
    out.resize(n ? n - 1 : 0);
    return out;
}

// Works like name_string, but an empty name becomes a placeholder, because the result is shown and
// not compared.
std::string display_name(PCCERT_CONTEXT cert) {
    DWORD n = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    if (n <= 1)
        return "an unnamed signer";
    std::wstring out(n, L'\0');
    n = CertGetNameStringW(cert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, out.data(), n);
    out.resize(n ? n - 1 : 0);
    return narrow(out);
}

// Each text completes a sentence in verify_same_signer, which adds the full stop.
std::string trust_text(LONG status) {
    switch (static_cast<HRESULT>(status)) {
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
        return "it carries no signature";
    case TRUST_E_BAD_DIGEST:
        return "its content does not match its signature";
    case CERT_E_EXPIRED:
        return "its certificate has expired";
    case CERT_E_REVOKED:
        return "its certificate has been revoked";
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
        return "its certificate is not trusted";
    case TRUST_E_EXPLICIT_DISTRUST:
        return "its signer is explicitly distrusted";
    default:
        return "its signature is not valid (" + last_error_text(static_cast<DWORD>(status)) + ")";
    }
}

// Verifies the Authenticode signature of file; on success gives its signer, else
// the reason in *why.
std::optional<Signer> verified_signer(const std::filesystem::path& file, std::string* why) {
    std::wstring wpath = file.wstring();
    WINTRUST_FILE_INFO info{};
    info.cbStruct = sizeof info;
    info.pcwszFilePath = wpath.c_str();
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &info;
    // Keeps the verification state open after the call so that the signer can be read from it. The
    // closing call below must then run on both the success and the failure path.
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    // The signature carries its intermediate certificates; never wait on the network here.
    data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window tells Windows that no user is there to answer a dialog.
    LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    std::optional<Signer> out;
    if (status != ERROR_SUCCESS) {
        *why = trust_text(status);
    } else {
        // The signer whose chain WinVerifyTrust just checked, not one read separately.
        CRYPT_PROVIDER_DATA* prov = WTHelperProvDataFromStateData(data.hWVTStateData);
        // Signer 0 is the first one, FALSE means no counter-signer such as a time stamp, and
        // certificate 0 of its chain is the signer's own.
        CRYPT_PROVIDER_SGNR* sgnr = prov ? WTHelperGetProvSignerFromChain(prov, 0, FALSE, 0) : nullptr;
        CRYPT_PROVIDER_CERT* cert = sgnr ? WTHelperGetProvCertFromChain(sgnr, 0) : nullptr;
        if (!cert || !cert->pCert) {
            *why = "its signer cannot be read";
        } else {
            Signer s;
            // Subject and issuer together, so the same subject from another issuer is a different
            // signer. A renewed certificate with unchanged names still matches, as neither key nor
            // serial number is part of the identity.
            s.identity = name_string(&cert->pCert->pCertInfo->Subject) + L"\n" +
                         name_string(&cert->pCert->pCertInfo->Issuer);
            s.display = display_name(cert->pCert);
            out = std::move(s);
        }
    }
    // Frees the state and with it prov, sgnr and cert, so the names were copied into strings
    // before this.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return out;
}

} // namespace

std::string verify_same_signer(const std::filesystem::path& candidate,
                               const std::filesystem::path& reference) {
    std::string why;
    auto fresh = verified_signer(candidate, &why);
    if (!fresh)
        return "The downloaded file was refused: " + why + ".";
    // A reference without a valid signature refuses every candidate, even a correctly signed one.
    auto running = verified_signer(reference, &why);
    if (!running)
        return "The running program cannot vouch for the download: " + why + ".";
    if (fresh->identity != running->identity)
        return "The downloaded file was refused: it is signed by \"" + fresh->display + "\", not by \"" +
               running->display + "\" like the running program.";
    return {};
}

// Without MOVEFILE_COPY_ALLOWED the move also fails when the two paths are on different volumes.
std::string move_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // No MOVEFILE_REPLACE_EXISTING: a target that is there makes the move fail.
    if (MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), 0))
        return {};
    return last_error_text(GetLastError());
}

std::string start_detached(const std::filesystem::path& exe) {
    std::wstring app = exe.wstring();
    // CreateProcessW may write into the command line, so it gets its own modifiable string. The
    // quotes keep a path with spaces together as one argument.
    std::wstring command = L"\"" + app + L"\"";
    std::wstring dir = exe.parent_path().wstring();
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(app.c_str(), command.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr,
                        dir.empty() ? nullptr : dir.c_str(), &si, &pi))
        return last_error_text(GetLastError());
    // Closing the handles does not end the new process; it only gives up the means to wait for it.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return {};
}

} // namespace tw::platform
