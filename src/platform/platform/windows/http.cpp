/*
 * Fetches one address with a blocking WinHTTP GET and returns the status with either the body or a
 * readable error. http_get checks the scheme, splits the address, opens session, connection and
 * request in that order, and reads the body piece by piece up to the caller's limit. WinHTTP
 * failures go through one helper, which turns the error code into a sentence and passes it through
 * without_address. The session carries the user's proxy settings.
 */
#include "platform/http_text.h"
#include "platform/platform.h"
#include "platform/windows/wide.h"

#include <winhttp.h>

#include <memory>

namespace tw::platform {

namespace {

// Closes its handle at the end of the scope. Locals are destroyed in reverse order, so the request
// closes before the connection and the connection before the session. Must not be copied, or the
// handle would be closed twice.
struct Handle {
    HINTERNET h = nullptr;
    ~Handle() {
        if (h)
            WinHttpCloseHandle(h);
    }
};

std::string winhttp_error(DWORD err) {
    if (err == ERROR_WINHTTP_TIMEOUT || err == WSAETIMEDOUT) // Wine reports a time-out as 10060
        return http_text::TIMED_OUT;
    if (err == ERROR_WINHTTP_UNRECOGNIZED_SCHEME || err == ERROR_WINHTTP_INVALID_URL)
        return err == ERROR_WINHTTP_UNRECOGNIZED_SCHEME ? http_text::BAD_SCHEME : "The address is not valid.";
    wchar_t* buf = nullptr;
    // The texts for WinHTTP's own codes are in winhttp.dll, those for general codes in the system.
    // The buffer is allocated by the call and freed with LocalFree below.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                                 FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             GetModuleHandleW(L"winhttp.dll"), err, 0, reinterpret_cast<wchar_t*>(&buf), 0,
                             nullptr);
    std::string text = n ? narrow(std::wstring_view(buf, n)) : "Network error " + std::to_string(err);
    if (buf)
        LocalFree(buf);
    // System messages usually end in a full stop and a line break; both are cut so that the result
    // ends in exactly one full stop.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text + ".";
}

// A session that goes through the proxy the user set for Windows (an office's).
// A proxy named in Internet Options is used as named; otherwise
// WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY (Windows 8.1 on) follows the system's
// automatic configuration; before 8.1, WinHTTP's own default.
HINTERNET open_session(const std::wstring& agent) {
    // Zeroed, so that after a failed call the loop below finds only null pointers and frees
    // nothing.
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG ie{};
    HINTERNET s = nullptr;
    if (WinHttpGetIEProxyConfigForCurrentUser(&ie) && !ie.fAutoDetect && !ie.lpszAutoConfigUrl &&
        ie.lpszProxy && *ie.lpszProxy)
        s = WinHttpOpen(
            agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, ie.lpszProxy,
            ie.lpszProxyBypass && *ie.lpszProxyBypass ? ie.lpszProxyBypass : WINHTTP_NO_PROXY_BYPASS, 0);
    // The strings belong to the caller, and can go only after WinHttpOpen has used them.
    for (LPWSTR text : {ie.lpszAutoConfigUrl, ie.lpszProxy, ie.lpszProxyBypass})
        if (text)
            GlobalFree(text);
    // Reached when no proxy is named and also when opening with the named one failed.
    if (!s)
        s = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                        WINHTTP_NO_PROXY_BYPASS, 0);
    if (!s)
        s = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                        WINHTTP_NO_PROXY_BYPASS, 0);
    return s;
}

} // namespace

HttpResult http_get(const std::string& url, const std::string& user_agent, std::chrono::milliseconds timeout,
                    size_t max_bytes) {
    HttpResult r;
    if (!http_text::scheme_ok(url)) {
        r.error = http_text::BAD_SCHEME;
        return r;
    }
    auto fail = [&](DWORD err) {
        r.error = http_text::without_address(winhttp_error(err), url);
        return r;
    };

    std::wstring wurl = widen(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for pointers into wurl instead of copies. The parts
    // are not null-terminated, so they are used with their lengths, and wurl must stay unchanged
    // until they are copied.
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wurl.c_str(), static_cast<DWORD>(wurl.size()), 0, &parts))
        return fail(GetLastError());
    std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra part holds the query: "/a?b=1" is split into "/a" and "?b=1", and the server needs
    // both.
    path.append(parts.lpszExtraInfo ? std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength) : L"");
    if (path.empty())
        path = L"/";
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    Handle session{open_session(widen(user_agent))};
    if (!session.h)
        return fail(GetLastError());
    int ms = static_cast<int>(std::min<long long>(timeout.count(), 0x7fffffff));
    // The limit applies to name lookup, connecting, sending and receiving separately, so a whole
    // fetch can take longer than timeout.
    WinHttpSetTimeouts(session.h, ms, ms, ms, ms);
    Handle connection{WinHttpConnect(session.h, host.c_str(), parts.nPort, 0)};
    if (!connection.h)
        return fail(GetLastError());
    Handle request{WinHttpOpenRequest(connection.h, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0)};
    if (!request.h)
        return fail(GetLastError());
    // WinHttpSetTimeouts alone does not bound the wait for the response headers everywhere.
    DWORD wait = static_cast<DWORD>(ms);
    WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait, sizeof wait);
    WinHttpSetOption(request.h, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof wait);
    if (!WinHttpSendRequest(request.h, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.h, nullptr))
        return fail(GetLastError());

    DWORD status = 0, size = sizeof status;
    // If the query fails, status stays 0 and the answer is handled as a bad status.
    WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
    r.status = static_cast<long>(status);
    if (status < 200 || status > 299) {
        wchar_t reason[256] = {};
        // Counted in bytes both ways, hence the division by sizeof(wchar_t) below.
        DWORD len = sizeof reason;
        std::string text;
        if (WinHttpQueryHeaders(request.h, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, reason,
                                &len, WINHTTP_NO_HEADER_INDEX))
            text = narrow(std::wstring_view(reason, len / sizeof(wchar_t)));
        r.error = http_text::without_address(http_text::bad_status(r.status, text), url);
        return r;
    }

    std::string body;
    for (;;) {
        DWORD avail = 0;
        if (!WinHttpQueryDataAvailable(request.h, &avail))
            return fail(GetLastError());
        if (avail == 0)
            break;
        // Asks for at most one byte more than the limit allows, enough to tell that the body is
        // too large. With a limit of 100, 90 bytes held and 50 waiting, 11 are read and the 101
        // bytes are refused. The subtraction cannot go below zero, as a body over the limit has
        // already returned.
        if (avail > max_bytes - body.size() + 1)
            avail = static_cast<DWORD>(std::min<size_t>(max_bytes - body.size() + 1, 1 << 20));
        size_t old = body.size();
        body.resize(old + avail);
        DWORD got = 0;
        if (!WinHttpReadData(request.h, body.data() + old, avail, &got))
            return fail(GetLastError());
        // A read may deliver less than asked for; the unused tail is cut off so that no zero bytes
        // get into the body.
        body.resize(old + got);
        if (body.size() > max_bytes) {
            r.error = http_text::too_large(max_bytes);
            return r;
        }
        if (got == 0)
            break;
    }
    r.ok = true;
    r.body = std::move(body);
    return r;
}

} // namespace tw::platform
