/*
 * Encrypts and decrypts small secrets with the Windows data protection API under the current
 * user's account. Both directions point at the input without copying it, forbid prompts and pass
 * the output to take. A failed call gives nullopt.
 */
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <wincrypt.h>

namespace tw::platform {

namespace {
std::optional<std::string> take(DATA_BLOB& out) {
    std::string s(reinterpret_cast<const char*>(out.pbData), out.cbData);
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return s;
}
} // namespace

std::optional<std::string> protect_secret(std::string_view plain) {
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
    DATA_BLOB out{};
    if (!CryptProtectData(&in, L"Tockwell", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take(out);
}

std::optional<std::string> unprotect_secret(std::string_view blob) {
    DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take(out);
}

} // namespace tw::platform
