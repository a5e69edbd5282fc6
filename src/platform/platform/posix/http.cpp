/*
 * Performs one blocking GET through libcurl, loaded at run time. http_get checks the scheme, takes
 * the function table from curl(), and lets on_body and on_header fill a Transfer on its stack
 * while easy_perform runs. Afterwards the size flag, curl's result code and the HTTP status decide
 * between a body and an error text.
 */
#include "platform/http_text.h"
#include "platform/platform.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <optional>

namespace tw::platform {

namespace {

// libcurl is opened at the first request, not at start: with the libraries it
// pulls in it takes longer to load than the rest of the program takes to start,
// and most runs never fetch anything.
struct Curl {
    // decltype only takes the types from the curl header; the functions are not referenced, so the
    // program needs no link to the library.
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
};

const Curl* curl() {
    // The static is initialised once, even when threads race, and a failure is remembered too: a
    // missing library is not looked for again.
    static const std::optional<Curl> api = []() -> std::optional<Curl> {
        void* lib = dlopen(LIBCURL_NAME, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return std::nullopt;
        Curl c;
        bool found = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            found = found && fn;
        };
        decltype(&curl_global_init) global_init = nullptr;
        get(global_init, "curl_global_init");
        get(c.easy_init, "curl_easy_init");
        get(c.easy_setopt, "curl_easy_setopt");
        get(c.easy_perform, "curl_easy_perform");
        get(c.easy_getinfo, "curl_easy_getinfo");
        get(c.easy_strerror, "curl_easy_strerror");
        get(c.easy_cleanup, "curl_easy_cleanup");
        // found is tested first, as global_init may be null. The global set-up must precede the
        // other curl calls.
        if (!found || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            return std::nullopt;
        return c;
    }();
    return api ? &*api : nullptr;
}

struct Transfer {
    std::string body;
    size_t max_bytes = 0;
    bool too_large = false;
    std::string reason; // of the latest status line
};

// body never exceeds max_bytes, so the subtraction cannot wrap. With max_bytes 10 and 8 bytes
// stored, a chunk of 2 fits and one of 3 sets too_large.
size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    if (len > t->max_bytes - t->body.size()) {
        t->too_large = true;
        return 0; // ends the transfer
    }
    t->body.append(data, len);
    return len;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found": a new response (after a redirect) starts here.
        t->reason.clear();
        // The reason starts after the second space; a line without one leaves it empty.
        size_t code = line.find(' ');
        size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (reason != std::string_view::npos) {
            std::string_view r = line.substr(reason + 1);
            while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' '))
                r.remove_suffix(1);
            t->reason = r.substr(0, 200);
        }
    }
    return size * n;
}

} // namespace

HttpResult http_get(const std::string& url, const std::string& user_agent, std::chrono::milliseconds timeout,
                    size_t max_bytes) {
    HttpResult r;
    if (!http_text::scheme_ok(url)) {
        r.error = http_text::BAD_SCHEME;
        return r;
    }
    const Curl* api = curl();
    if (!api) {
        r.error = "The HTTP client could not start (" LIBCURL_NAME " is missing).";
        return r;
    }
    CURL* c = api->easy_init();
    if (!c) {
        r.error = "The HTTP client could not start.";
        return r;
    }
    Transfer t;
    t.max_bytes = max_bytes;
    char errbuf[CURL_ERROR_SIZE] = {};
    // Rounds up to whole seconds: 1500 ms gives 2. The minimum of 1 below matters because 0 would
    // switch the check off.
    long wait_s = static_cast<long>((timeout.count() + 999) / 1000);
    api->easy_setopt(c, CURLOPT_URL, url.c_str());
    api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps a redirect from leading to another scheme, which scheme_ok, seeing only the first
    // address, would miss.
    api->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    api->easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    api->easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
    api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Each wait for data: less than one byte in that time ends the transfer.
    api->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, wait_s < 1 ? 1L : wait_s);
    // Stops early when the server announces a larger size; on_body counts what really arrives,
    // announced or not.
    api->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
    api->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    api->easy_setopt(c, CURLOPT_WRITEDATA, &t);
    api->easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    api->easy_setopt(c, CURLOPT_HEADERDATA, &t);
    api->easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    CURLcode rc = api->easy_perform(c);
    // The handle must still exist here; without a response the status stays 0.
    api->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    api->easy_cleanup(c);

    // too_large is asked first: the abort in on_body reaches rc as a general write error.
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
        r.error = http_text::too_large(max_bytes);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        r.error = http_text::TIMED_OUT;
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        r.error = http_text::BAD_SCHEME;
    } else if (rc != CURLE_OK) {
        r.error = errbuf[0] ? errbuf : api->easy_strerror(rc);
    } else if (r.status < 200 || r.status > 299) {
        r.error = http_text::bad_status(r.status, t.reason);
    } else {
        r.ok = true;
        r.body = std::move(t.body);
    }
    // curl's own messages can name parts of the address, so each branch above passes through here.
    r.error = http_text::without_address(std::move(r.error), url);
    return r;
}

} // namespace tw::platform
